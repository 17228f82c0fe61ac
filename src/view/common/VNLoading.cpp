#include "view/common/VNLoading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <glog/logging.h>

namespace vynoa {

namespace {

constexpr int kFrameMs = 100;
constexpr int kBoxRadius = 5;
// The box's shade: black, a little more than a third opaque.
constexpr int kBoxAlpha = 100;
// The dots are drawn this far right of the box's own centre.
constexpr int kDotShiftX = 7;
QString WindowName(const QWidget* window) {
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

}  // namespace

void VNLoading::LogClose(const QWidget* window, const QString& what) {
    LOG(INFO) << "[LOG_CAT_APP] close of " << WindowName(window).toStdString() << ": " << what.toStdString();
}

VNLoading* VNLoading::Find(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    return window ? window->findChild<VNLoading*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

VNLoading* VNLoading::Of(QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    VNLoading* overlay = Find(widget);
    return overlay ? overlay : new VNLoading(widget->window());
}

bool VNLoading::AnyShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        const VNLoading* overlay = Find(window);
        return overlay && overlay->isVisible();
    });
}

VNLoading* VNLoading::AnyBusy() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (VNLoading* overlay = Find(window); overlay && overlay->busy_) {
            return overlay;
        }
    }
    return nullptr;
}

void VNLoading::HideAll() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (VNLoading* overlay = Find(window)) {
            overlay->close_waiting_ = false;
            overlay->HideLoading();
        }
    }
}

VNLoading::VNLoading(QWidget* window)
    : QWidget(window), window_(window), frame_timer_(new QTimer(this)), limit_timer_(new QTimer(this)) {
    Q_ASSERT(window_);
    setObjectName(QStringLiteral("busy_overlay"));
    setAccessibleName(QStringLiteral("正在处理"));
    // Everything aimed at the window while it is busy ends here.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAttribute(Qt::WA_NoMousePropagation);
    hide();

    dot_colors_.fill(QColor(255, 255, 255, 255));
    for (int i = 0; i < kDotCount; ++i) {
        dot_radii_[i] = i + 1;
    }
    // Clockwise on screen from the left, in the box's coordinates; k is the
    // diagonal dots' offset.
    const int cx = kSide / 2;
    const int cy = kSide / 2;
    const int r = ring_radius_;
    const int d = dot_inset_;
    const int k = (2 * r) / 3;
    dot_centers_ = {QPoint(cx - d - r, cy - d),     QPoint(cx - k - d, cy - k - d), QPoint(cx - d, cy - d - r),
                    QPoint(cx + k - d, cy - k - d), QPoint(cx + r - d, cy - d),     QPoint(cx + k - d, cy + k - d),
                    QPoint(cx - d, cy + r - d),     QPoint(cx - k - d, cy + k - d)};

    frame_timer_->setObjectName(QStringLiteral("frameTimer"));
    frame_timer_->setInterval(kFrameMs);
    limit_timer_->setObjectName(QStringLiteral("limitTimer"));
    limit_timer_->setSingleShot(true);
    connect(limit_timer_, &QTimer::timeout, this, [this] { End("the time limit ran out"); });
    connect(frame_timer_, &QTimer::timeout, this, [this] {
        NextFrame();
        update();
    });
    // The window's size (the cover follows it), its close, and children
    // made over the cover while it is shown.
    window_->installEventFilter(this);
}

QRect VNLoading::BoxRect() const {
    return QRect((width() - kSide) / 2, (height() - kSide) / 2, kSide, kSide);
}

void VNLoading::ShowLoading() {
    if (busy_) {
        return;
    }
    busy_ = true;
    setGeometry(window_->rect());
    QWidget* focus = window_->focusWidget();
    focus_before_ = focus != this ? focus : nullptr;
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    limit_timer_->start(limit_ms_);
    frame_timer_->start(kFrameMs);
    CoverFloatingDocks();
}

void VNLoading::CoverFloatingDocks() {
    for (QDockWidget* dock : window_->findChildren<QDockWidget*>()) {
        if (!dock->isFloating() || !dock->isVisible()) {
            continue;
        }
        VNLoading* cover = Of(dock);
        if (cover == this || cover->busy_) {
            continue;
        }
        cover->limit_ms_ = limit_ms_;
        cover->ShowLoading();
        followers_.emplace_back(cover);
    }
}

void VNLoading::HideLoading() {
    End("the operation ended");
}

void VNLoading::End(const char* why) {
    limit_timer_->stop();
    frame_timer_->stop();
    if (!busy_) {
        return;
    }
    busy_ = false;
    const bool had_focus = hasFocus();
    hide();
    if (had_focus && focus_before_ && focus_before_->window() == window_) {
        focus_before_->setFocus(Qt::OtherFocusReason);
    }
    focus_before_ = nullptr;
    for (const QPointer<VNLoading>& cover : std::exchange(followers_, {})) {
        if (cover) {
            cover->End(why);
        }
    }
    emit SnIdle();
    if (close_waiting_) {
        LogClose(window_, QStringLiteral("no longer busy (%1), carried out next").arg(QLatin1String(why)));
        // After the operation's own ending, which hid the overlay first.
        QMetaObject::invokeMethod(this, &VNLoading::ReplayClose, Qt::QueuedConnection);
    }
}

void VNLoading::ReplayClose() {
    if (!close_waiting_) {
        return;
    }
    if (busy_) {
        // Busy again (the next step of the same road began): the close
        // waits for that to end too.
        LogClose(window_, QStringLiteral("busy again, waits"));
        return;
    }
    close_waiting_ = false;
    LogClose(window_, QStringLiteral("carried out"));
    if (replay_) {
        replay_();
    } else {
        window_->close();
    }
}

void VNLoading::NextFrame() {
    std::rotate(dot_colors_.rbegin(), dot_colors_.rbegin() + 1, dot_colors_.rend());
    std::rotate(dot_radii_.rbegin(), dot_radii_.rbegin() + 1, dot_radii_.rend());
}

bool VNLoading::event(QEvent* event) {
    switch (event->type()) {
        // Keys: a shortcut override taken here keeps the window's
        // shortcuts from firing; Tab does not move the focus out.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Nothing is dropped on a busy window.
            event->ignore();
            return true;
        default:
            return QWidget::event(event);
    }
}

bool VNLoading::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(window_->rect());
                break;
            case QEvent::ChildAdded:
                if (busy_) {
                    // A widget made over the busy window goes under the cover
                    // once it is in place.
                    QTimer::singleShot(0, this, [this] {
                        if (busy_) {
                            raise();
                        }
                    });
                }
                break;
            case QEvent::Close:
                if (busy_) {
                    close_waiting_ = true;
                    event->ignore();
                    LogClose(window_, event->spontaneous() ? QStringLiteral("deferred, the window is busy (spontaneous)")
                                                           : QStringLiteral("deferred, the window is busy (sent)"));
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VNLoading::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.translate(BoxRect().topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(0, 0, 0, kBoxAlpha));
    painter.drawRoundedRect(QRect(0, 0, kSide, kSide), kBoxRadius, kBoxRadius, Qt::AbsoluteSize);

    painter.translate(kDotShiftX, 0);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kDotCount; ++i) {
        QPen pen(dot_colors_[i], 1);
        pen.setStyle(Qt::CustomDashLine);
        painter.setPen(pen);
        painter.setBrush(dot_colors_[i]);
        painter.drawEllipse(dot_centers_[i], dot_radii_[i], dot_radii_[i]);
    }
}

}  // namespace vynoa
