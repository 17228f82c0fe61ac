#pragma once
// Places toasts and the busy overlay relative to the main window in front
// (the home window, or the editor window once it exists), and fits a window
// into the free area of a screen.
//
// The window they go over (PlacementWindow) is the anchor while it is on
// screen; while it is not (closed, hidden, or deleted) the window the user
// works in: the active one, else a main window on screen; without one the
// anchor that is not shown yet (where it will show); without any window the
// primary screen's free area.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace vynoa {

class ScreenUtil : public QObject {
    Q_OBJECT
public:
    static ScreenUtil* GetInstance();

    // The window built last calls this with itself. Not owned.
    void SetAnchorWidget(QWidget* widget);
    // The window toasts and the overlay go over (see above), or null.
    QWidget* PlacementWindow() const;

    // Low in the middle of the placement window (x, y, W, H; else of the
    // primary screen's free area): (x + W/2 - w/2, y + (H/4)*3 - h/2).
    QPoint GetToastPos(int width, int height) const;
    // Centred on it: (x + W/2 - w/2, y + H/2 - h/2).
    QPoint GetCenterPos(int width, int height) const;

    // Where a window whose frame is `frame` goes in `area` (a screen's
    // available geometry): no larger than the area, yet never below
    // `least`. Along an axis where it had to shrink it is centred in the
    // area; where it only reaches out of it, it is moved in the least way. A
    // window larger than the area even at its least size keeps its top-left
    // corner, and so its title bar, in the area.
    static QRect FitToArea(const QRect& frame, const QSize& least, const QRect& area);

private:
    ScreenUtil() = default;
    // Where the placement window is (its position and size), else the
    // primary screen's free area; empty without a screen.
    QRect PlacementArea() const;

    QPointer<QWidget> anchor_;
};

}  // namespace vynoa
