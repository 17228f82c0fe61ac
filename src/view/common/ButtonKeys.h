#pragma once
// Keys of buttons beyond what Qt gives them.

class QAbstractButton;
class QWidget;

namespace vynoa {

// The object name of the shortcuts ReturnClicks makes (a button's own key,
// not a command of the editor's key table).
inline constexpr char kReturnClicksName[] = "return_clicks";

// Return and Enter on `button`, while it has the focus, click it as Space
// does (Qt leaves them to a dialog's default button, and outside a dialog to
// nobody): a shortcut on the standard key, child of the button and limited
// to it. Nothing else about the button changes, not its look. Once per
// button: a second call adds nothing.
void ReturnClicks(QAbstractButton* button);
// ReturnClicks for every button under `root` that Tab reaches (a bar of
// buttons outside any dialog: the editor's top toolbar).
void ReturnClicksAll(QWidget* root);

// Whether Space typed alone belongs to `focus`, the focus widget, rather
// than to a window-wide key (the editor's play key): it does for an enabled
// toggle (a check box, a radio button, a checkable button) that shows the
// keyboard's focus (KeyboardFocusStyle: Tab reached it), which Space then
// toggles as Qt's buttons do, and for a list whose current entry has a
// check (the singer list's stars) while the keyboard is in use. A plain
// push button leaves Space to the window (Return presses it), and so does a
// toggle or list that a click focused.
bool TogglesOnSpace(const QWidget* focus);

}  // namespace vynoa
