#include "view/common/WindowScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

#include "view/common/ScreenUtil.h"

namespace vynoa {

namespace {

// Pixels by which a maximised window may pass its room by rounding alone.
constexpr int kRoundingSlack = 1;

}  // namespace

WindowScreenFit::WindowScreenFit(QWidget* window, std::function<bool(const QSize& room)> make_room)
    : QObject(window), window_(window), make_room_(std::move(make_room)) {
    window->installEventFilter(this);
    seams.frame_margins = [window] { return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins(); };
}

QSize WindowScreenFit::RoomOn(const QScreen* screen) const {
    return screen ? screen->availableGeometry().size().shrunkBy(seams.frame_margins()) : QSize();
}

void WindowScreenFit::Fit() {
    // The frame is known once the native window exists where the window
    // system tells it before the window is shown; elsewhere only once it is
    // on screen (the fit is made again then).
    WatchScreen();
    QWindow* native = window_->windowHandle();
    if (!FitLeastSize(window_->screen())) {
        return;
    }
    FitGeometry();
    if (native && !native->isExposed()) {
        fit_when_exposed_ = true;
    }
}

void WindowScreenFit::FitLeastSize() {
    // The native window is not made here: made before the window is
    // maximised, it changes how the docks of a main window share its height.
    // Watched once the window is shown.
    FitLeastSize(window_->screen());
}

void WindowScreenFit::WatchScreen() {
    (void)window_->winId();
    QWindow* native = window_->windowHandle();
    if (native && !watching_) {
        watching_ = true;
        native->installEventFilter(this);
        // Another screen: the least size made to fit that one (the window
        // itself stays where the user put it).
        connect(native, &QWindow::screenChanged, this, [this](QScreen* screen) { FitLeastSize(screen); });
    }
}

QSize WindowScreenFit::LeastSize() const {
    // Layouts keep the sizes they last took; a widget not shown yet tells
    // its parent's layout nothing when its least size changes.
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        widget->updateGeometry();
    }
    for (QLayout* layout : window_->findChildren<QLayout*>()) {
        layout->invalidate();
    }
    if (QLayout* layout = window_->layout()) {
        layout->invalidate();
    }
    // Not yet made the window's (which would grow a window smaller than it
    // on the way to a smaller one).
    return window_->minimumSizeHint();
}

bool WindowScreenFit::FitLeastSize(const QScreen* screen) {
    if (!screen) {
        return false;
    }
    if (make_room_ && make_room_(RoomOn(screen))) {
        // The window's least size follows its layout's at once, not at the
        // next layout pass.
        LeastSize();
        if (QLayout* layout = window_->layout()) {
            layout->activate();
        }
    }
    return true;
}

void WindowScreenFit::FitGeometry() {
    // A maximised or full-screen window takes its screen as it is; one its
    // least size had grown past the screen (a dock docked again before the
    // fit; the window system may have let it out of its maximised state) is
    // fitted inside as any other.
    const QScreen* screen = window_->screen();
    if (!screen) {
        return;
    }
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // Its frame is the window system's business (often none at the
        // sides), and at a scale that is no whole number the window and the
        // screen's area are a pixel apart: that is no growth.
        const QSize room =
            screen->availableGeometry().size().grownBy(QMargins(0, 0, kRoundingSlack, kRoundingSlack));
        if (window_->size().boundedTo(room) == window_->size()) {
            return;
        }
    }
    const QMargins frame = seams.frame_margins();
    const QSize least = window_->minimumSizeHint().expandedTo(window_->minimumSize()).grownBy(frame);
    const QRect framed = window_->geometry().marginsAdded(frame);
    const QRect fitted = ScreenUtil::FitToArea(framed, least, screen->availableGeometry());
    // A window that fits stays as it was placed.
    if (fitted != framed) {
        window_->setGeometry(fitted.marginsRemoved(frame));
    }
}

bool WindowScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        WatchScreen();
    }
    QWindow* native = window_->windowHandle();
    if (fit_when_exposed_ && watched == native && event->type() == QEvent::Expose && native->isExposed()) {
        // On screen: the window system knows the frame now. Fitted again
        // once its event is done.
        fit_when_exposed_ = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A maximised window took its screen's area with the least
                // size fitted before it was shown.
                if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                    return;
                }
                if (FitLeastSize(window_->screen())) {
                    FitGeometry();
                }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vynoa
