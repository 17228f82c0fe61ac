#pragma once
// Keeps a top-level window inside the free area of its screen, its frame and
// title bar included: no larger than that area, its title bar never above or
// left of it (ScreenUtil::FitToArea), for as long as the window lives.
//
// Before a window is shown, Fit makes its least size fit the screen (the
// window's own `make_room`, given the room inside the frame, lowers the least
// sizes of what can do with less), then its frame into the screen's free
// area. A window system that tells the frame only once the window is on
// screen (X11) gets the fit again then, once. A maximised or full-screen
// window takes the area its screen gives it; its least size is fitted all the
// same, so that the window system can keep it inside the screen.
//
// Afterwards the window is fitted again (Refit: its least size for the room
// its screen leaves now, then its frame) whenever what it was fitted to
// changes under it:
//
//   what changed                                    what is fitted again
//   the screen's size or free area (a mode, a       least size; frame (a maximised
//   panel), its scale (dots per inch)               window: its screen's area asked
//                                                   for again)
//   the screen the window is on (moved there)      the same, for the new screen
//   the window resized: restored from maximised    its frame, once the window
//   (its window system puts it back where it       system is done
//   stood, grown to the least size it got since),
//   grown by its layout, sized by the user
//   its layout (`Refit` called by the window: a    the same as a screen change
//   dock opened)
//
// A window only moved (dragged by the user) stays where it is put, partly
// off its screen too, until one of these comes.
//
// Inside the screen means inside it on the device too: at a scale that is no
// whole number the area a window is fitted to is the part of the screen's
// free area that Qt's rounding to device pixels cannot take it out of
// (ScreenUtil::InsideOnDevice).
//
// A restore from maximised or full screen gives the window a restored size,
// inside its screen, whatever the window system puts back and in whichever
// order it tells the new state and the new size: where the window last stood
// while it was not maximised (grown to its least size, brought inside), or,
// where it never stood so or stood about as large as the screen, a share of
// the screen's free area in its middle (PlaceRestored). The window is given
// that geometry as it is restored, and again while the window system's own
// later answers put it elsewhere (within a second of the restore, a few times
// at most; the program placing the window itself ends it); then it is fitted
// where it stands, with the frame the window system gives it by then. A
// window about to be shown maximised is given the same beforehand, so that
// the window system restores it there itself.
//
// Changes that come together (a mode change tells the size, the free area
// and the scale one by one) are fitted once, on the next turn of the event
// loop. A hidden window is fitted as it shows (a dialog placed by Qt as it
// shows: FitEachShow). A minimised one gets its least size only.
//
// A dock widget is a window only while it floats: FitWhileFloating gives it
// a fit of its own then (fitted as it floats and each time it shows), and
// takes it away as it is docked again. Fitted as it floats, shows or its
// screen changes, and whenever the fit has to move it, a floating dock is
// placed clear of its main window's title bar and top bars (where the
// window's own buttons are): below them where there is room. A widget that is no window (a dock
// docked) is never fitted nor given a native window of its own. A dock
// dropped floating after a drag is shown again by Qt (its window flags
// change): it is fitted where it was dropped, unlike a window only moved.
//
// A child and event filter of its window. UI thread only.

#include <QMargins>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>

class QDockWidget;
class QEvent;
class QMainWindow;
class QScreen;
class QWidget;
class QWindow;

namespace vynoa {

class WindowScreenFit : public QObject {
    Q_OBJECT
public:
    struct Seams {
        // The frame the window system puts around the window: its own
        // answer by default, which some (X11) give only once the window is
        // on screen (null margins until then).
        std::function<QMargins()> frame_margins;
        // The band of the screen the window is kept clear of when it is
        // fitted (the title bar and tool bars of the main window it belongs
        // to); null for none.
        std::function<QRect()> keep_clear;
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
    // A window about to be shown maximised that has no geometry of its own:
    // given the geometry a restore gives it (a share of its screen's free
    // area in its middle, its least size at least).
    void PlaceRestored();
    // The window is fitted each time it is shown (Fit), where Qt placed it
    // then (a dialog centred on its parent).
    void FitEachShow();
    // A shown window fitted again to its screen as it is now: its least
    // size, then its frame (a maximised one is given its screen's area
    // again where it does not have it).
    void Refit();

    // `dock` fitted as every other window for as long as it floats (a
    // window of its own then: floated by the user, shown again floating);
    // docked, it is its main window's to place.
    static void FitWhileFloating(QDockWidget* dock);

    // The band of `window`'s title bar, menu bar and tool bars at its top
    // on the screen (its frame's top down to the last of them); null while
    // it is not shown.
    static QRect BarsOf(const QMainWindow* window);

    // The room `screen` leaves the window inside its frame now.
    QSize RoomOn(const QScreen* screen) const;
    // The least size the window's layout asks for now; not yet the
    // window's own. Before the window is shown every least size of its
    // widgets is taken afresh (a widget not shown tells its layout nothing
    // when it changes); once shown, the layouts know every change already.
    QSize LeastSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The least size made to fit `screen`; true when there is one.
    bool FitLeastSize(const QScreen* screen);
    // Follows the native window and its screen.
    void WatchScreen();
    // The screen's changes fit the window again; those of the screen it
    // was on before no longer do.
    void FollowScreen(QScreen* screen);
    // A Refit on the next turn of the event loop, once for changes that
    // come together.
    void RefitSoon(const QString& why);
    // The frame fitted into the area its screen gives it; kept clear of the
    // band (Seams::keep_clear) where `keep_clear` or where it had to be
    // moved anyway.
    void FitGeometry(bool keep_clear = true);
    // The area of `screen` a window not maximised is fitted to.
    static QRect FitArea(const QScreen* screen);
    // Restored from maximised: given its restored geometry once the window
    // system's events of the restore are handled.
    void RestoreSoon();
    // The frame a restore gives the window on `screen` (see above).
    QRect RestoredFrame(const QScreen* screen) const;
    // The frame, title bar included, where the window stands now.
    QRect Framed() const;
    // Notes where the window stands while it is not maximised (a restore's
    // place).
    void NoteNormalFrame();
    // The restore's time for the window system's late answers is over: the
    // window fitted where it stands, its frame's margins the window
    // system's own by now.
    void EndRestore();
    // A restore under way ends where the program itself places the window
    // (`event`, its move or resize, not the window system's).
    void EndRestoreWhenPlaced(const QEvent* event);
    // The frame fitted on the next turn of the event loop, once for the
    // resizes that come together.
    void FitGeometrySoon();

    QWidget* window_;
    std::function<bool(const QSize&)> make_room_;
    bool fit_when_exposed_ = false;
    bool fit_each_show_ = false;
    // The native window followed, its screen's changes.
    QPointer<QWindow> watched_;
    QMetaObject::Connection watched_connection_;
    bool refit_queued_ = false;
    // What changed since the last Refit (its log line).
    QStringList refit_reasons_;
    bool geometry_fit_queued_ = false;
    // Where the window last stood while not maximised (frame), and its
    // frame's margins then; null before.
    QRect normal_frame_;
    QMargins normal_margins_;
    // The frame a restore gives the window, asked for while the window
    // system's answers put it elsewhere; null when none is under way.
    QRect restore_frame_;
    int restore_requests_ = 0;
    // The restore is placing the window now.
    bool placing_ = false;
    // Restores begun, the last one's answers awaited while it is the last.
    int restore_count_ = 0;
    QPointer<QScreen> followed_;
    QList<QMetaObject::Connection> screen_connections_;
};

}  // namespace vynoa
