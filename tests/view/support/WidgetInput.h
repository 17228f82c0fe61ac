#pragma once
// Pointer input for widget tests beyond what QTest offers: moves with no
// button held and wheel turns, both delivered as real (spontaneous) events,
// and a drag made of QTest's press, moves and release. Also the showing of a
// widget under test.

#include <QList>
#include <QPoint>
#include <QString>
#include <QSize>
#include <Qt>

class QColor;
class QWidget;

namespace vynoa::test {

// Shows `widget` (offscreen) at a fixed `size` and waits until it is
// exposed; false when it never is.
bool ShowAtSize(QWidget* widget, QSize size);

// Shows the window `window` and makes it the window the keys go to (the
// desktop would activate it; a tool window counts as active with its
// owner otherwise); false when it is never exposed or active.
bool ShowActive(QWidget* window);

// Grabs `widget` and counts, on every second row and column, the pixels that
// differ from `background`: a "not blank" check for a painted widget.
int PaintedPixels(QWidget* widget, const QColor& background);

// Moves the pointer to `pos` over `widget` with no button held. (QTest's
// mouseMove without a button moves the system cursor instead, which the
// offscreen platform does not always turn into an event.)
void Hover(QWidget* widget, QPoint pos);

// Presses `button` at `from`, moves to `to` in `steps` equal steps with the
// button held, and releases there.
void Drag(QWidget* widget, QPoint from, QPoint to, int steps = 4, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses the left button at the first of `points`, moves through the
// others with it held, and releases at the last: a drawn stroke.
void DragThrough(QWidget* widget, const QList<QPoint>& points);

// A real double-click at `pos`: press, release, double-click, release,
// as the window system delivers it (QTest's mouseDClick sends the
// double-click event alone).
void DoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

// Types `text` into `widget` as key clicks, one character at a time: a line
// feed is a press of Return, a character beyond Latin-1 (Chinese) is a key
// event carrying that text, as an input method delivers it (QTest's
// keyClicks takes Latin-1 only).
void TypeText(QWidget* widget, const QString& text);

// Turns the wheel over `widget` at `pos`; `angle` in eighths of a degree
// (one notch is 120). True when a widget accepted the turn.
bool Wheel(QWidget* widget, QPoint pos, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace vynoa::test
