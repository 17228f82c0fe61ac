#include "view/common/WindowScreenFit.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <glog/logging.h>

#include "view/common/ScreenUtil.h"

namespace vynoa {

namespace {

// Pixels by which a maximised window may pass its room by rounding alone.
constexpr int kRoundingSlack = 1;
constexpr Qt::WindowStates kTakesTheScreen = Qt::WindowMaximized | Qt::WindowFullScreen;
// A restored window that never stood anywhere else gets this share of its
// screen's free area each way.
constexpr int kRestoredShareOf4 = 3;
// A frame at least this share of the free area each way stands about as
// large as the screen: no restored size.
constexpr int kAboutTheScreenOf10 = 9;
// For how long after the window system told a restore its answers are taken
// as late ones, and how often the restore asks for its geometry again in that
// time at most (a window system that keeps the window elsewhere).
constexpr int kRestoreSettleMs = 1000;
constexpr int kRestoreRequests = 8;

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

// A frame about as large as `area`, each way.
bool AboutAsLargeAs(const QSize& frame, const QSize& area) {
    return frame.width() * 10 >= area.width() * kAboutTheScreenOf10 &&
           frame.height() * 10 >= area.height() * kAboutTheScreenOf10;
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
    return screen ? FitArea(screen).size().shrunkBy(seams.frame_margins()) : QSize();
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
            // Never over its main window's own buttons.
            fit->seams.keep_clear = [dock] { return BarsOf(qobject_cast<QMainWindow*>(dock->parentWidget())); };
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

QRect WindowScreenFit::BarsOf(const QMainWindow* window) {
    if (!window || !window->isVisible() || window->isMinimized()) {
        return QRect();
    }
    const QRect frame = window->frameGeometry();
    // The title bar's last row, then whatever bar stands at the top.
    int bottom = window->geometry().top() - 1;
    const auto below = [&bottom](const QWidget* bar) {
        if (bar && bar->isVisible()) {
            bottom = std::max(bottom, bar->mapToGlobal(QPoint(0, bar->height() - 1)).y());
        }
    };
    below(window->menuWidget());
    for (const QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isFloating() && window->toolBarArea(bar) == Qt::TopToolBarArea) {
            below(bar);
        }
    }
    return bottom < frame.top() ? QRect() : QRect(frame.topLeft(), QPoint(frame.right(), bottom));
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

void WindowScreenFit::PlaceRestored() {
    const QScreen* screen = window_->screen();
    if (!screen || !window_->isWindow()) {
        return;
    }
    normal_frame_ = RestoredFrame(screen);
    window_->setGeometry(normal_frame_.marginsRemoved(seams.frame_margins()));
}

QRect WindowScreenFit::FitArea(const QScreen* screen) {
    return ScreenUtil::InsideOnDevice(screen->availableGeometry(), screen->geometry(), screen->devicePixelRatio());
}

QRect WindowScreenFit::Framed() const {
    return window_->geometry().marginsAdded(seams.frame_margins());
}

QRect WindowScreenFit::RestoredFrame(const QScreen* screen) const {
    const QRect area = FitArea(screen);
    const QMargins frame = seams.frame_margins();
    const QSize least = window_->minimumSize().expandedTo(window_->minimumSizeHint()).grownBy(frame);
    QRect restored = normal_frame_;
    if (restored.isNull() || AboutAsLargeAs(restored.size(), area.size()) || !restored.intersects(area)) {
        restored = QRect(QPoint(), area.size() * kRestoredShareOf4 / 4);
        restored.moveCenter(area.center());
    }
    return ScreenUtil::FitToArea(restored, least, area);
}

void WindowScreenFit::NoteNormalFrame() {
    const QScreen* screen = window_->screen();
    if (!screen || !window_->isVisible() || window_->windowState() != Qt::WindowNoState || !restore_frame_.isNull()) {
        return;
    }
    // A frame as large as the screen is one the window system has not yet
    // told the window's state with (being maximised).
    const QRect framed = Framed();
    if (AboutAsLargeAs(framed.size(), screen->availableGeometry().size())) {
        return;
    }
    normal_frame_ = framed;
    const QMargins margins = seams.frame_margins();
    if (!margins.isNull()) {
        normal_margins_ = margins;
    }
}

void WindowScreenFit::RestoreSoon() {
    const QScreen* screen = window_->screen();
    if (!screen) {
        return;
    }
    // Decided now: what the window system tells from here on (its size, in
    // either order with the state) does not change where it goes.
    restore_frame_ = RestoredFrame(screen);
    restore_requests_ = kRestoreRequests;
    Log(QStringLiteral("window %1 restored: to %2").arg(NameOf(window_), Shown(restore_frame_)));
    FitGeometrySoon();
    // The window system's later answers (its own idea of the restored
    // geometry, in whichever order with the state) have come by then; what
    // comes after is the user's.
    const int restore = ++restore_count_;
    QTimer::singleShot(kRestoreSettleMs, this, [this, restore] {
        if (restore == restore_count_ && !restore_frame_.isNull()) {
            EndRestore();
        }
    });
}

void WindowScreenFit::EndRestore() {
    const QRect restored = restore_frame_;
    restore_frame_ = QRect();
    const QScreen* screen = window_->screen();
    if (!screen || !window_->isVisible() || window_->windowState() != Qt::WindowNoState) {
        return;
    }
    // The frame's margins are the window system's by now (a window system
    // that answered the last request as asked told no move or resize, and
    // its frame may have grown since). One it left about as large as the
    // screen gets its restored geometry once more, where that is smaller.
    const QMargins frame = seams.frame_margins();
    const QSize area = screen->availableGeometry().size();
    if (AboutAsLargeAs(Framed().size(), area) && !AboutAsLargeAs(restored.size(), area)) {
        Log(QStringLiteral("window %1 at %2 restored to %3 once more")
                .arg(NameOf(window_), Shown(Framed()), Shown(restored)));
        window_->setGeometry(restored.marginsRemoved(frame));
    }
    FitGeometry(false);
    NoteNormalFrame();
}

void WindowScreenFit::EndRestoreWhenPlaced(const QEvent* event) {
    // The window system's answers come as spontaneous events; the program's
    // own setGeometry sends its events at once.
    if (!restore_frame_.isNull() && !event->spontaneous() && !placing_) {
        Log(QStringLiteral("window %1 placed by the program while restored: at %2")
                .arg(NameOf(window_), Shown(Framed())));
        restore_frame_ = QRect();
    }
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
    FitGeometry(true);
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

void WindowScreenFit::FitGeometry(bool keep_clear) {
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
    const QRect area = FitArea(screen);
    // Never below its least size: once shown, the one Qt keeps it at (its
    // layout's, or its own where it has one); before, its layout's is not
    // yet the window's. A window left smaller (its scale changed under it)
    // gets it back.
    const QSize least = (window_->isVisible() ? window_->minimumSize()
                                              : window_->minimumSizeHint().expandedTo(window_->minimumSize()))
                            .boundedTo(window_->maximumSize())
                            .grownBy(frame);
    if (!restore_frame_.isNull()) {
        // Restored: the frame decided as the restore began, grown to the
        // least size the window has now.
        const QRect restored = ScreenUtil::FitToArea(restore_frame_, least, area);
        if (Near(framed, restored)) {
            return;
        }
        if (restore_requests_ > 0) {
            --restore_requests_;
            // The frame's margins may still be those of the maximised
            // window: those it had when last restored, where larger.
            QMargins margins = frame;
            margins.setLeft(std::max(margins.left(), normal_margins_.left()));
            margins.setTop(std::max(margins.top(), normal_margins_.top()));
            margins.setRight(std::max(margins.right(), normal_margins_.right()));
            margins.setBottom(std::max(margins.bottom(), normal_margins_.bottom()));
            Log(QStringLiteral("window %1 at %2 restored to %3 in %4")
                    .arg(NameOf(window_), Shown(framed), Shown(restored), Shown(area)));
            placing_ = true;
            window_->setGeometry(restored.marginsRemoved(margins));
            placing_ = false;
            return;
        }
        // The window system keeps it elsewhere: fitted where it is.
        restore_frame_ = QRect();
    }
    // Nor above its largest (a scale changed under it, too).
    QRect bounded = framed;
    bounded.setSize(framed.size().boundedTo(window_->maximumSize().grownBy(frame)));
    QRect fitted = ScreenUtil::FitToArea(bounded, least, area);
    // Clear of its main window's bars where it is fitted afresh or had to be
    // moved anyway; a window only moved there by the user stays.
    if (seams.keep_clear && (keep_clear || fitted != framed)) {
        fitted = ScreenUtil::ClearOf(fitted, least, area, seams.keep_clear());
    }
    // A window that fits stays as it was placed.
    if (fitted != framed) {
        Log(QStringLiteral("window %1 at %2 fitted to %3 in %4")
                .arg(NameOf(window_), Shown(framed), Shown(fitted), Shown(area)));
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
                FitGeometry(false);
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
            // Restored from maximised: given its restored geometry, whatever
            // the window system puts back (the new size may come before or
            // after the new state).
            if (window_->isVisible() &&
                (static_cast<QWindowStateChangeEvent*>(event)->oldState() & kTakesTheScreen) &&
                !(window_->windowState() & (kTakesTheScreen | Qt::WindowMinimized))) {
                RestoreSoon();
                break;
            }
            [[fallthrough]];
        case QEvent::Resize:
            EndRestoreWhenPlaced(event);
            // Grown by its layout or by the user: fitted once the window
            // system is done.
            NoteNormalFrame();
            if (window_->isVisible() && !(window_->windowState() & (kTakesTheScreen | Qt::WindowMinimized))) {
                FitGeometrySoon();
            }
            break;
        case QEvent::Move:
            EndRestoreWhenPlaced(event);
            // A window only moved (dragged by the user) stays where it is
            // put; one being restored goes where the restore gives it.
            NoteNormalFrame();
            if (!restore_frame_.isNull()) {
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
