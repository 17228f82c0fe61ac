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

    // The part of `area` (a screen's free area, of the screen whose geometry
    // is `screen`) inside which a window's frame stays inside the area on
    // the device too, at the screen's `ratio` of device pixels. At a ratio
    // that is no whole number Qt rounds the area's start and size, and a
    // window's position and size, to device pixels each on its own: a window
    // ending on the area's right or bottom edge may end a pixel past it on
    // the device, and one starting on its left or top edge a pixel before.
    // Those edges come in by what the roundings can add. At a whole ratio:
    // `area` as it is.
    static QRect InsideOnDevice(const QRect& area, const QRect& screen, qreal ratio);

    // `frame`, fitted into `area` (FitToArea), placed where it covers nothing
    // of `band` (the title bar and tool bars of the window it belongs to):
    // into the part of the area above, below, left or right of the band
    // that can hold its least size, the one where it keeps most of where it
    // was. `frame` as it is where it covers nothing of the band, or where no
    // part can hold it.
    static QRect ClearOf(const QRect& frame, const QSize& least, const QRect& area, const QRect& band);

private:
    ScreenUtil() = default;
    // Where the placement window is (its position and size), else the
    // primary screen's free area; empty without a screen.
    QRect PlacementArea() const;

    QPointer<QWidget> anchor_;
};

}  // namespace vynoa
