#pragma once
// A popup (a menu of the menu bar, a context menu, a setting menu) and the
// menu bar in keyboard mode hold the keyboard focus only while they are
// open, and hand it back to the widget that had it when they close. A
// widget whose focus is only borrowed keeps its role meanwhile: a field of
// the top toolbar commits nothing, and an editing view stays the target of
// the edit operations, so a menu's entries show and act on the view the
// user was working in.

#include <QFocusEvent>

namespace vynoa {

// The focus leaves for a popup or the menu bar and comes back when they
// close.
inline bool IsFocusBorrowed(const QFocusEvent& event) {
    return event.reason() == Qt::PopupFocusReason || event.reason() == Qt::MenuBarFocusReason;
}

}  // namespace vynoa
