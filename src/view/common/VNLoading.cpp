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
// The notice: a line under the dots, in the box's coordinates.
constexpr int kNoticeTop = 114;
constexpr int kNoticeHeight = 26;
constexpr int kNoticeMargin = 6;
constexpr int kNoticePixelSize = 12;
// Beneath the box where no copy of the window could be made.
const QColor kBackdropFallback(40, 44, 48);

QString WindowName(const QWidget* window) {
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

}  // namespace

// The dots' box: a child of the window above the cover, opaque, so that a
// frame repaints it alone. The cover beneath it takes the input.
class BusyBox : public QWidget {
public:
    BusyBox(VNLoading* overlay, QWidget* window) : QWidget(window), overlay_(overlay) {
        setObjectName(QStringLiteral("busy_box"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(VNLoading::kSide, VNLoading::kSide);
        hide();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        Q_UNUSED(event);
        if (overlay_->copying_backdrop_) {
            return;  // left out of the copy of what lies beneath it
        }
        QPainter painter(this);
        overlay_->PaintBox(painter);
    }

private:
    VNLoading* overlay_;
};

const QString& VNLoading::StillWorkingText() {
    static const QString text = QStringLiteral("仍在处理，请稍候…");
    return text;
}

// ---- WorkHold ----

VNLoading::WorkHold::WorkHold(VNLoading* overlay, quint64 id) : overlay_(overlay), id_(id) {}

VNLoading::WorkHold::WorkHold(WorkHold&& other) noexcept
    : overlay_(std::move(other.overlay_)), id_(std::exchange(other.id_, 0)) {}

VNLoading::WorkHold& VNLoading::WorkHold::operator=(WorkHold&& other) noexcept {
    if (this != &other) {
        // The new hold is taken already: the window stays covered.
        WorkHold old(std::move(*this));
        overlay_ = std::move(other.overlay_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

VNLoading::WorkHold::~WorkHold() {
    Release();
}

void VNLoading::WorkHold::Release() {
    const quint64 id = std::exchange(id_, 0);
    if (id != 0 && overlay_) {
        overlay_->Release(id);
    }
    overlay_ = nullptr;
}

bool VNLoading::WorkHold::IsHeld() const {
    return id_ != 0 && overlay_ && overlay_->holds_.contains(id_);
}

// ---- The overlay ----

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
        if (VNLoading* overlay = Find(window); overlay && overlay->IsBusy()) {
            return overlay;
        }
    }
    return nullptr;
}

void VNLoading::HideAll() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (VNLoading* overlay = Find(window)) {
            overlay->close_waiting_ = false;
            overlay->waiting_ = false;
            overlay->holds_.clear();
            overlay->End("every overlay hidden");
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
    // The cover paints nothing: showing it, moving it or resizing it leaves
    // the window's pixels as they are, with no repaint of what it covers.
    setUpdatesEnabled(false);
    hide();
    box_ = new BusyBox(this, window_);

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
    connect(limit_timer_, &QTimer::timeout, this, &VNLoading::LimitReached);
    connect(frame_timer_, &QTimer::timeout, this, [this] {
        NextFrame();
        // The box alone: nothing beneath it is painted again.
        if (box_) {
            box_->update();
        }
    });
    // The window's size (the cover follows it), its close, and children
    // made over the cover while it is shown.
    window_->installEventFilter(this);
}

VNLoading::~VNLoading() {
    // The docks' holds go with this overlay.
    followers_.clear();
    delete box_.data();
}

QRect VNLoading::BoxRect() const {
    return QRect((width() - kSide) / 2, (height() - kSide) / 2, kSide, kSide);
}

QString VNLoading::Notice() const {
    return late_ ? StillWorkingText() : QString();
}

void VNLoading::ShowLoading() {
    if (waiting_) {
        return;
    }
    waiting_ = true;
    if (!covered_) {
        Begin();
    } else if (!limit_timer_->isActive()) {
        // Held past the limit already: the wait has a limit of its own.
        limit_timer_->start(limit_ms_);
    }
}

VNLoading::WorkHold VNLoading::HoldForWork() {
    const quint64 id = ++next_hold_;
    holds_.insert(id);
    if (!covered_) {
        Begin();
    }
    return WorkHold(this, id);
}

void VNLoading::Begin() {
    covered_ = true;
    late_ = false;
    busy_since_.start();
    setGeometry(window_->rect());
    QWidget* focus = window_->focusWidget();
    focus_before_ = focus != this ? focus : nullptr;
    raise();
    show();
    // Borrowed (IsFocusBorrowed), as a menu borrows it: the widget that had
    // it keeps its role (the editing view stays the target of the edits) and
    // gets it back at the end.
    setFocus(Qt::PopupFocusReason);
    limit_timer_->start(limit_ms_);
    frame_timer_->start(kFrameMs);
    PlaceBoxSoon();
    CoverFloatingDocks();
}

void VNLoading::CoverFloatingDocks() {
    for (QDockWidget* dock : window_->findChildren<QDockWidget*>()) {
        if (!dock->isFloating() || !dock->isVisible()) {
            continue;
        }
        VNLoading* cover = Of(dock);
        if (cover == this || cover->IsBusy()) {
            continue;
        }
        cover->limit_ms_ = limit_ms_;
        followers_.push_back(cover->HoldForWork());
    }
}

void VNLoading::HideLoading() {
    waiting_ = false;
    if (holds_.isEmpty()) {
        End("the operation ended");
    }
}

void VNLoading::Release(quint64 hold) {
    if (!holds_.remove(hold) || IsBusy()) {
        return;
    }
    End("the operation ended");
}

void VNLoading::LimitReached() {
    // A wait ends here; an operation that holds the work is waited for.
    waiting_ = false;
    if (holds_.isEmpty()) {
        End("the time limit ran out");
        return;
    }
    if (late_) {
        return;
    }
    late_ = true;
    setAccessibleDescription(StillWorkingText());
    LOG(INFO) << "[LOG_CAT_APP] " << WindowName(window_).toStdString() << " still busy after "
              << busy_since_.elapsed() << " ms: waits for the operation that holds its work";
    if (box_) {
        box_->update();
    }
}

void VNLoading::End(const char* why) {
    limit_timer_->stop();
    frame_timer_->stop();
    if (!covered_) {
        return;
    }
    covered_ = false;
    if (late_) {
        LOG(INFO) << "[LOG_CAT_APP] " << WindowName(window_).toStdString() << " no longer busy after "
                  << busy_since_.elapsed() << " ms (" << why << ")";
    }
    late_ = false;
    setAccessibleDescription(QString());
    // The focus goes back before the cover goes: hiding the widget that has
    // it would pass it on to the next one first (which repaints on the way).
    if (hasFocus()) {
        if (focus_before_ && focus_before_->window() == window_) {
            focus_before_->setFocus(Qt::PopupFocusReason);
        } else {
            clearFocus();
        }
    }
    focus_before_ = nullptr;
    if (box_) {
        box_->hide();
    }
    backdrop_ = QPixmap();
    hide();
    // The docks' covers go with this one.
    followers_.clear();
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
    if (IsBusy()) {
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

// ---- The box ----

void VNLoading::PlaceBoxSoon() {
    if (place_pending_) {
        return;
    }
    place_pending_ = true;
    QMetaObject::invokeMethod(this, &VNLoading::PlaceBox, Qt::QueuedConnection);
}

void VNLoading::PlaceBox() {
    place_pending_ = false;
    if (!covered_ || !isVisible() || !box_) {
        return;
    }
    const QRect place = BoxRect();
    // What the window shows there, the box left out: while the copy is made
    // it is no opaque child (which the copy would leave blank) and paints
    // nothing.
    copying_backdrop_ = true;
    box_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    backdrop_ = window_->grab(place);
    box_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    copying_backdrop_ = false;
    box_->setGeometry(place);
    box_->raise();
    box_->show();
    box_->update();
}

void VNLoading::PaintBox(QPainter& painter) const {
    if (backdrop_.isNull()) {
        painter.fillRect(QRect(0, 0, kSide, kSide), kBackdropFallback);
    } else {
        painter.drawPixmap(0, 0, backdrop_);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(0, 0, 0, kBoxAlpha));
    painter.drawRoundedRect(QRect(0, 0, kSide, kSide), kBoxRadius, kBoxRadius, Qt::AbsoluteSize);

    if (late_) {
        QFont font = painter.font();
        font.setPixelSize(kNoticePixelSize);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRect line(kNoticeMargin, kNoticeTop, kSide - 2 * kNoticeMargin, kNoticeHeight);
        painter.drawText(line, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(StillWorkingText(), Qt::ElideRight, line.width()));
    }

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

// ---- Events ----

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

void VNLoading::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown with its window (busy before the window came up): the box's
    // place and backdrop once the window is laid out.
    if (covered_) {
        PlaceBoxSoon();
    }
}

bool VNLoading::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(window_->rect());
                if (covered_) {
                    PlaceBoxSoon();
                }
                break;
            case QEvent::ChildAdded:
                if (covered_) {
                    // A widget made over the busy window goes under the cover
                    // once it is in place.
                    QTimer::singleShot(0, this, [this] {
                        if (covered_) {
                            raise();
                            if (box_) {
                                box_->raise();
                            }
                        }
                    });
                }
                break;
            case QEvent::Close:
                if (IsBusy()) {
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

}  // namespace vynoa
