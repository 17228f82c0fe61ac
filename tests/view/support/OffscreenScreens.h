#pragma once
// The screens the offscreen platform gives a test in place of its one
// 800 x 800 screen. Called from the test class's static initMain, which
// QTest runs before the application is made:
//
//     static void initMain() {
//         test::UseOffscreenScreens({{"laptop", QRect(0, 0, 1280, 720)},
//                                    {"monitor", QRect(1280, 0, 1920, 1080)}});
//     }
//
// The first screen is the primary one. A screen's logical dots per inch
// give it a scale of its own (144: 150 %), times QT_SCALE_FACTOR.
//
// While the program runs, ChangeOffscreenScreen changes one of them as a
// window system tells a change of mode or scale (a laptop taken off its
// monitor): the platform hands Qt the screen's new geometry (its free area
// the same) and dots per inch, and Qt's screen tells its signals.
//
//     QVERIFY(test::ChangeOffscreenScreen("laptop", QRect(0, 0, 1366, 768)));
//
// Nothing on another platform (ChangeOffscreenScreen then returns false).
//
// The offscreen platform gives a window the size it is asked for, below the
// window's least size too. A desktop's window manager keeps a window at its
// least size at least (X11: the window's size hints), grown from where its
// top-left corner stands: a maximised window it restores is put back where
// it stood, grown to the least size the window got since.
// KeepLeastSizeAsWindowManagers makes the platform do the same for one
// window.
//
// At a scale that is no whole number Qt rounds a window's geometry and a
// screen's to device pixels each on its own: DeviceFrame and DeviceFreeArea
// give them as the platform has them, the pixels a window system shows.
//
// A window manager restores a window that was maximised where it remembers
// it (one shown maximised from the start: where it was first mapped, often
// about as large as the screen), and tells its new state and its new size in
// either order. RestoreAsWindowManagers does the same on the offscreen
// platform, which restores where the window last stood and tells the size
// first.

#include <QList>
#include <QRect>
#include <QString>

class QScreen;
class QWidget;

namespace vynoa::test {

// 96 dots per inch: no scale of the screen's own.
constexpr int kUnscaledDpi = 96;

struct OffscreenScreen {
    QString name;
    // In device pixels.
    QRect geometry;
    int logical_dpi = kUnscaledDpi;
};

void UseOffscreenScreens(const QList<OffscreenScreen>& screens);

// The screen named `name` gets `geometry` (device pixels) and
// `logical_dpi`; false where the platform is not the offscreen one or has
// no such screen. Qt's signals of the change come on a later turn of the
// event loop.
bool ChangeOffscreenScreen(const QString& name, const QRect& geometry, int logical_dpi = kUnscaledDpi);

// From now on `window` (a shown top-level widget), not maximised, full
// screen or minimised, is grown to its least size from its top-left corner
// whenever the platform gives it less.
void KeepLeastSizeAsWindowManagers(QWidget* window);

// The frame of the shown top-level `window`, title bar included, and the
// free area of `screen`, in device pixels; null where there is none.
QRect DeviceFrame(const QWidget* window);
QRect DeviceFreeArea(const QScreen* screen);

// How a window manager tells a restore: the new state on one turn of the
// event loop and the new size on the next, or the size first.
enum class RestoreOrder { kStateFirst, kSizeFirst };

// The window system restores the maximised `window` to `device_frame` (its
// frame, title bar included, in device pixels), telling the state and the
// size in `order`, each handled (with what the program queued in answer)
// before the other is told. Returns once both have been handled.
void RestoreAsWindowManagers(QWidget* window, const QRect& device_frame, RestoreOrder order);

}  // namespace vynoa::test
