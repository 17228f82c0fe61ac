#pragma once
// Keeps the editor's single keys for a focused text field. The editor binds
// window-wide keys that are typed without a modifier (digits, letters, the
// backquote, Space, F1 to F6, Escape, Delete; see EditorKeys). While a text
// field of the editor window has the keyboard focus (a line edit, a spin or
// time field, a text box, an editable combo box, also the lyric editor in
// the piano roll's scene), read-only or not, such a key goes to the field
// and no shortcut fires: what is typed into a field never edits the song.
// Keys with Ctrl or Alt (undo, copy, save...) are left to the shortcuts.
// Likewise Space goes to a focused toggle that the keyboard reached (a
// check box, a radio button, a checkable button: TogglesOnSpace), which it
// toggles, instead of starting playback.
//
// Watches the application's shortcut checks while it lives; the menu bar
// makes one for its window. UI thread.

#include <QObject>

class QWidget;

namespace vynoa {

class TextFieldKeyGuard : public QObject {
    Q_OBJECT
public:
    // Guards the text fields of `window` (and of its floating docks); a
    // child of `window`.
    explicit TextFieldKeyGuard(QWidget* window);
    ~TextFieldKeyGuard() override;

    // Whether `widget` is a text field, or a graphics view whose scene's
    // focused item is an embedded widget with a text field focused in it.
    static bool IsTextField(const QWidget* widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

}  // namespace vynoa
