#pragma once
// Keeps a top-level window inside the free area of the screen it opens on,
// its frame and title bar included: no larger than that area, its title bar
// never above or left of it (ScreenUtil::FitToArea).
//
// Before a window is shown, Fit makes its least size fit the screen (the
// window's own `make_room`, given the room inside the frame, lowers the least
// sizes of what can do with less), then its frame into the screen's free
// area. A window system that tells the frame only once the window is on
// screen (X11) gets the fit again then, once; a window moved to another
// screen makes its least size fit that one. A maximised or full-screen window
// keeps the geometry its screen gives it; its least size is fitted all the
// same, so that the window system can keep it inside the screen, and a Fit
// brings it back inside the screen where its least size had grown past it
// (a dock opened before the fit).
//
// A child and event filter of its window. UI thread only.

#include <QMargins>
#include <QObject>
#include <QSize>

#include <functional>

class QScreen;
class QWidget;

namespace vynoa {

class WindowScreenFit : public QObject {
    Q_OBJECT
public:
    struct Seams {
        // The frame the window system puts around the window: its own
        // answer by default, which some (X11) give only once the window is
        // on screen (null margins until then).
        std::function<QMargins()> frame_margins;
    };
    Seams seams;

    // `make_room` (may be empty) is called with the room the screen leaves
    // inside the window's frame before the least size is taken; it returns
    // whether it changed a least size. Nothing else is laid out again when
    // it did not.
    WindowScreenFit(QWidget* window, std::function<bool(const QSize& room)> make_room = {});

    // Fits the window to its screen now, and once more when it comes on
    // screen (call before showing it).
    void Fit();
    // Only its least size (a window about to be maximised).
    void FitLeastSize();

    // The room `screen` leaves the window inside its frame now.
    QSize RoomOn(const QScreen* screen) const;
    // The least size the window's layout asks for now, every least size of
    // its widgets taken afresh (shown or not yet); not yet the window's own.
    QSize LeastSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The least size made to fit `screen`; true when there is one.
    bool FitLeastSize(const QScreen* screen);
    // Follows the native window's screen.
    void WatchScreen();
    void FitGeometry();

    QWidget* window_;
    std::function<bool(const QSize&)> make_room_;
    bool fit_when_exposed_ = false;
    bool watching_ = false;
};

}  // namespace vynoa
