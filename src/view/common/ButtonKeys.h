#pragma once
// Keys of buttons beyond what Qt gives them.

class QAbstractButton;

namespace vynoa {

// Return and Enter on `button`, while it has the focus, click it as Space
// does (Qt leaves them to a dialog's default button, and outside a dialog to
// nobody): a shortcut on the standard key, child of the button and limited
// to it. Nothing else about the button changes, not its look.
void ReturnClicks(QAbstractButton* button);

}  // namespace vynoa
