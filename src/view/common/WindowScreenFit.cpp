#include "view/common/WindowScreenFit.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <utility>

#include <glog/logging.h>

#include "view/common/ScreenUtil.h"

namespace vynoa {

namespace {

// Pixels by which a maximised window may pass its room by rounding alone.
constexpr int kRoundingSlack = 1;
constexpr Qt::WindowStates kTakesTheScreen = Qt::WindowMaximized | Qt::WindowFullScreen;

// A line of the program's log: what the fit saw and did.
void Log(const QString& text) {
    LOG(INFO) << "[LOG_CAT_APP] " << text.toStdString();
}

// The window's name in the log: its object name, else its class.
QString NameOf(const QWidget* window) {
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

QString Shown(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Within rounding of each other, edge by edge.
bool Near(const QRect& a, const QRect& b) {
    return std::abs(a.left() - b.left()) <= kRoundingSlack && std::abs(a.top() - b.top()) <= kRoundingSlack &&
           std::abs(a.right() - b.right()) <= kRoundingSlack && std::abs(a.bottom() - b.bottom()) <= kRoundingSlack;
}

}  // namespace

WindowScreenFit::WindowScreenFit(QWidget* window, std::function<bool(const QSize& room)> make_room)
    : QObject(window), window_(window), make_room_(std::move(make_room)) {
    window->installEventFilter(this);
    seams.frame_margins = [window] { return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins(); };
}

QSize WindowScreenFit::RoomOn(const QScreen* screen) const {
    return screen ? screen->availableGeometry().size().shrunkBy(seams.frame_margins()) : QSize();
}

void WindowScreenFit::FitWhileFloating(QDockWidget* dock) {
    const auto follow = [dock](bool floating) {
        auto* fit = dock->findChild<WindowScreenFit*>(QString(), Qt::FindDirectChildrenOnly);
        if (!floating) {
            // Docked again: its main window's layout places it.
            delete fit;
            return;
        }
        if (!fit) {
            fit = new WindowScreenFit(dock);
            // Shown again floating (from a menu, with its main window).
            fit->FitEachShow();
        }
        // A dock floated hidden gets its native window as it shows, fitted
        // then: made here, it would be kept once the dock is docked again.
        if (dock->isVisible()) {
            Log(QStringLiteral("dock %1 floats").arg(NameOf(dock)));
            fit->Fit();
        }
    };
    QObject::connect(dock, &QDockWidget::topLevelChanged, dock, follow);
    if (dock->isFloating()) {
        follow(true);
    }
}

void WindowScreenFit::Fit() {
    if (!window_->isWindow()) {
        return;
    }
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

void WindowScreenFit::FitEachShow() {
    fit_each_show_ = true;
}

void WindowScreenFit::Refit() {
    if (!window_->isVisible() || !window_->isWindow()) {
        // Fitted as it shows.
        return;
    }
    if (!FitLeastSize(window_->screen()) || (window_->windowState() & Qt::WindowMinimized)) {
        return;
    }
    FitGeometry();
}

void WindowScreenFit::RefitSoon(const QString& why) {
    if (!refit_reasons_.contains(why)) {
        refit_reasons_.append(why);
    }
    if (refit_queued_) {
        return;
    }
    refit_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refit_queued_ = false;
            const QScreen* screen = window_->screen();
            Log(QStringLiteral("window %1 fitted again (%2): screen %3 %4 free %5 ratio %6")
                    .arg(NameOf(window_), refit_reasons_.join(QStringLiteral(", ")),
                         screen ? screen->name() : QString(), screen ? Shown(screen->geometry()) : QString(),
                         screen ? Shown(screen->availableGeometry()) : QString())
                    .arg(screen ? screen->devicePixelRatio() : 0.0));
            refit_reasons_.clear();
            Refit();
        },
        Qt::QueuedConnection);
}

void WindowScreenFit::WatchScreen() {
    // A widget that is no window would be made a native child window.
    if (!window_->isWindow()) {
        return;
    }
    (void)window_->winId();
    QWindow* native = window_->windowHandle();
    // The native window is made again where the window's flags change (a
    // dock dropped floating after a drag): the new one is followed.
    if (native && native != watched_) {
        if (watched_) {
            watched_->removeEventFilter(this);
            disconnect(watched_connection_);
        }
        watched_ = native;
        native->installEventFilter(this);
        // Another screen: the window fitted to that one.
        watched_connection_ = connect(native, &QWindow::screenChanged, this, [this](QScreen* screen) {
            FollowScreen(screen);
            RefitSoon(QStringLiteral("on another screen"));
        });
    }
    if (native) {
        FollowScreen(native->screen());
    }
}

void WindowScreenFit::FollowScreen(QScreen* screen) {
    if (screen == followed_ && !screen_connections_.isEmpty()) {
        return;
    }
    for (const QMetaObject::Connection& connection : std::as_const(screen_connections_)) {
        disconnect(connection);
    }
    screen_connections_.clear();
    followed_ = screen;
    if (!screen) {
        return;
    }
    // A new mode, a panel that came or went, another scale: each told on
    // its own, fitted once.
    const auto changed = [this](const QString& what) { return [this, what] { RefitSoon(what); }; };
    screen_connections_ = {
        connect(screen, &QScreen::geometryChanged, this, changed(QStringLiteral("screen size"))),
        connect(screen, &QScreen::availableGeometryChanged, this, changed(QStringLiteral("free area"))),
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, changed(QStringLiteral("logical dots per inch"))),
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, changed(QStringLiteral("physical dots per inch"))),
    };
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
    const QScreen* screen = window_->screen();
    if (!screen || !window_->isWindow()) {
        return;
    }
    const QMargins frame = seams.frame_margins();
    const Qt::WindowStates state = window_->windowState();
    if (state & kTakesTheScreen) {
        // Its window system gives it the screen's area (its frame often
        // none at the sides; at a scale that is no whole number a pixel
        // apart from the area). Where it does not have it (the screen
        // changed under it, a least size had kept it larger), it is asked
        // for again: a window system that places it by itself (X11) does so
        // once the least size lets it; others take the request.
        const QRect given = (state & Qt::WindowFullScreen) ? screen->geometry() : screen->availableGeometry();
        const QRect framed = window_->geometry().marginsAdded(frame);
        if (!Near(framed, given) && window_->isVisible() && window_->windowHandle()) {
            Log(QStringLiteral("window %1 at %2: maximised again in %3")
                    .arg(NameOf(window_), Shown(framed), Shown(given)));
            window_->windowHandle()->setWindowStates(state & ~Qt::WindowActive);
        }
        return;
    }
    const QRect framed = window_->geometry().marginsAdded(frame);
    // Never below its least size: once shown, the one Qt keeps it at (its
    // layout's, or its own where it has one); before, its layout's is not
    // yet the window's. A window left smaller (its scale changed under it)
    // gets it back.
    const QSize least = (window_->isVisible() ? window_->minimumSize()
                                              : window_->minimumSizeHint().expandedTo(window_->minimumSize()))
                            .boundedTo(window_->maximumSize())
                            .grownBy(frame);
    // Nor above its largest (a scale changed under it, too).
    QRect bounded = framed;
    bounded.setSize(framed.size().boundedTo(window_->maximumSize().grownBy(frame)));
    const QRect fitted = ScreenUtil::FitToArea(bounded, least, screen->availableGeometry());
    // A window that fits stays as it was placed.
    if (fitted != framed) {
        Log(QStringLiteral("window %1 at %2 fitted to %3 in %4")
                .arg(NameOf(window_), Shown(framed), Shown(fitted), Shown(screen->availableGeometry())));
        window_->setGeometry(fitted.marginsRemoved(frame));
    }
}

void WindowScreenFit::FitGeometrySoon() {
    if (geometry_fit_queued_) {
        return;
    }
    geometry_fit_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            geometry_fit_queued_ = false;
            if (window_->isVisible() && !(window_->windowState() & (kTakesTheScreen | Qt::WindowMinimized))) {
                FitGeometry();
            }
        },
        Qt::QueuedConnection);
}

bool WindowScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && !window_->isWindow()) {
        // A dock being docked again (shown as it is, before it tells so).
        return QObject::eventFilter(watched, event);
    }
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            WatchScreen();
            if (fit_each_show_ && !event->spontaneous()) {
                Fit();
            }
            break;
        case QEvent::WindowStateChange:
        case QEvent::Resize:
            // Restored from maximised (the window system puts it back where
            // it stood, grown to the least size it got since; the new size
            // may come before or after the new state), grown by its layout
            // or by the user: fitted once the window system is done. A
            // window only moved (dragged by the user) stays where it is put.
            if (window_->isVisible() && !(window_->windowState() & (kTakesTheScreen | Qt::WindowMinimized))) {
                FitGeometrySoon();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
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
                if (window_->windowState() & kTakesTheScreen) {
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
