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

#include <QList>
#include <QRect>
#include <QString>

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

}  // namespace vynoa::test
