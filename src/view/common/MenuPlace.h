#pragma once
// Where a menu opened from a control goes.

#include <QPoint>

class QWidget;

namespace vynoa {

// Under `control`, the menu's left edge at the control's: the place of a
// menu that a button or a read-out opens, whether a click or a key opened
// it (the pointer may be anywhere then). QMenu::exec keeps the menu on the
// screen.
QPoint MenuPlaceUnder(const QWidget* control);

}  // namespace vynoa
