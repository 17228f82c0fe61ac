#pragma once
// The keyboard's focus as buttons show it (KeyboardFocusStyle), read from
// what grab() paints: in such a test the look is the behaviour.

#include <QImage>

class QWidget;

namespace vynoa::test {

// What `widget` shows now, as grab() paints it (RGB32).
QImage Look(QWidget* widget);

// The focus frame shows round the whole of `widget`: the middle pixel of
// each of its four edges is the focus colour (the corners are rounded).
bool ShowsFocusFrame(QWidget* widget);

// Gives `button` the focus as a click does, without clicking it: the left
// button pressed in its middle and released outside it. True when the
// button has the focus afterwards.
bool FocusByPress(QWidget* button);

}  // namespace vynoa::test
