#include "view/common/VNLoading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <glog/logging.h>

#include "models/module/AppLifecycle.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/StyleConstants.h"

namespace vynoa {

namespace {

constexpr int kFrameMs = 100;
constexpr int kBoxRadius = 5;
// The box's shade: black, a little more than a third opaque.
constexpr int kBoxAlpha = 100;
// The dots are drawn this far right of the box's own centre.
constexpr int kDotShiftX = 7;
// The notice: lines under the dots, in the box's coordinates.
constexpr int kNoticeTop = 114;
constexpr int kNoticeHeight = 26;
constexpr int kNoticeMargin = 6;
constexpr int kNoticePixelSize = 12;
// The box while it names the operation or shows buttons: wider, each line
// after the first this much lower, the buttons in a row under the lines.
constexpr int kWideSide = 300;
constexpr int kLineHeight = 20;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 12;
constexpr int kButtonsTop = 8;
constexpr int kButtonsBottom = 14;
const QString kButtonLook = QStringLiteral(
    "QPushButton{color:#FFFFFF;background:rgba(255,255,255,40);border:1px solid rgba(255,255,255,110);"
    "border-radius:4px;padding:0 14px;font-size:12px;}"
    "QPushButton:hover{background:rgba(255,255,255,70);}"
    "QPushButton:pressed{background:rgba(255,255,255,25);}");
// Beneath the box where no copy of the window could be made.
const QColor kBackdropFallback(40, 44, 48);

// The pointer's and the keys' input (but presses) that the cover takes, and
// the box beside its buttons: nothing of it reaches the window.
bool IsTakenInput(QEvent::Type type) {
    switch (type) {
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
            return true;
        default:
            return false;
    }
}

QString WindowName(const QWidget* window) {
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

}  // namespace

// The dots' box: a child of the window above the cover, opaque, so that a
// frame repaints it alone. The cover beneath it takes the input; the box
// takes what reaches it (clicks beside its buttons, keys while a button has
// the focus), so that nothing goes on to the window.
class BusyBox : public QWidget {
public:
    BusyBox(VNLoading* overlay, QWidget* window) : QWidget(window), overlay_(overlay) {
        setObjectName(QStringLiteral("busy_box"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(VNLoading::kSide, VNLoading::kSide);
        way_out_ = MakeButton("busy_way_out");
        keep_waiting_ = MakeButton("busy_keep_waiting");
        keep_waiting_->setText(VNLoading::kKeepWaitingText);
        keep_waiting_->setAccessibleName(VNLoading::kKeepWaitingText);
        connect(way_out_, &QPushButton::clicked, overlay_, &VNLoading::TakeWayOut);
        connect(keep_waiting_, &QPushButton::clicked, overlay_, &VNLoading::KeepWaiting);
        hide();
    }

    QPushButton* WayOut() const { return way_out_; }
    QPushButton* KeepWaiting() const { return keep_waiting_; }
    // The buttons shown, in the Tab order.
    QList<QPushButton*> Shown() const {
        QList<QPushButton*> shown;
        for (QPushButton* button : {way_out_, keep_waiting_}) {
            if (!button->isHidden()) {
                shown << button;
            }
        }
        return shown;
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

    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // A button's keys are its own: no shortcut of the window
                // fires while one has the focus.
                event->accept();
                return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && overlay_->AsksAboutClose()) {
                    overlay_->KeepWaiting();
                }
                event->accept();
                return true;
            default:
                if (IsTakenInput(event->type())) {
                    event->accept();
                    return true;
                }
                return QWidget::event(event);
        }
    }

    // Tab and Backtab go round the buttons shown, never out of the box.
    bool focusNextPrevChild(bool next) override {
        const QList<QPushButton*> shown = Shown();
        if (shown.isEmpty()) {
            return true;
        }
        const int at = shown.indexOf(qobject_cast<QPushButton*>(focusWidget()));
        const int count = static_cast<int>(shown.size());
        const int to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
        shown.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QPushButton* MakeButton(const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setStyleSheet(kButtonLook);
        button->setFixedHeight(kButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        // Return and Enter press it too (outside a dialog Qt leaves them to
        // nobody).
        button->setAutoDefault(true);
        button->hide();
        return button;
    }

    VNLoading* overlay_;
    QPushButton* way_out_;
    QPushButton* keep_waiting_;
};

const QString& VNLoading::StillWorkingText() {
    static const QString text = QStringLiteral("仍在处理，请稍候…");
    return text;
}

QString VNLoading::DoingText(const Operation& operation) {
    return operation.subject.isEmpty() ? QStringLiteral("正在%1…").arg(operation.verb)
                                       : QStringLiteral("正在%1：%2").arg(operation.verb, operation.subject);
}

QString VNLoading::CloseWaitsText(const QString& verb) {
    return QStringLiteral("%1完成后将关闭窗口").arg(verb.isEmpty() ? QStringLiteral("操作") : verb);
}

QString VNLoading::WayOutText(const Operation& operation) {
    return operation.give_up ? QStringLiteral("放弃") + operation.verb : kEndNowText;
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
            overlay->asking_ = false;
            overlay->ending_ = false;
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
    const QSize size = BoxSize();
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

QSize VNLoading::BoxSize() const {
    const QStringList lines = NoticeLines();
    const bool buttons = OffersWayOut();
    // The notice alone fits under the dots of the small box.
    if (!buttons && lines.size() <= 1 && !(Latest() && (late_ || close_waiting_))) {
        return QSize(kSide, kSide);
    }
    int height = kNoticeTop + kNoticeHeight + std::max<int>(0, static_cast<int>(lines.size()) - 1) * kLineHeight;
    if (buttons) {
        height += kButtonsTop + kButtonHeight + kButtonsBottom;
    }
    return QSize(kWideSide, std::max(kSide, height));
}

const VNLoading::Operation* VNLoading::Latest() const {
    return holds_.isEmpty() || holds_.last().verb.isEmpty() ? nullptr : &holds_.last();
}

QStringList VNLoading::NoticeLines() const {
    if (!covered_) {
        return {};
    }
    if (ending_) {
        return {kEndingText};
    }
    QStringList lines;
    if (late_) {
        lines << StillWorkingText();
    }
    const Operation* named = Latest();
    if (named && (late_ || close_waiting_)) {
        lines << DoingText(*named);
    }
    if (close_waiting_) {
        lines << CloseWaitsText(named ? named->verb : QString());
    }
    if (asking_ && OffersWayOut() && !holds_.last().give_up) {
        lines << kEndNowLeavesText;
    }
    return lines;
}

bool VNLoading::OffersWayOut() const {
    return covered_ && !ending_ && !following_ && !holds_.isEmpty() && (late_ || close_waiting_);
}

QPushButton* VNLoading::WayOutButton() const {
    return box_ ? box_->WayOut() : nullptr;
}

QPushButton* VNLoading::KeepWaitingButton() const {
    return box_ ? box_->KeepWaiting() : nullptr;
}

void VNLoading::Refresh() {
    setAccessibleDescription(Notice());
    if (!box_) {
        return;
    }
    const bool offers = OffersWayOut();
    if (offers) {
        const Operation& latest = holds_.last();
        QPushButton* way_out = box_->WayOut();
        way_out->setText(WayOutText(latest));
        way_out->setAccessibleName(way_out->text());
        const QString leaves = latest.give_up ? QString() : kEndNowLeavesText;
        way_out->setAccessibleDescription(leaves);
        way_out->setToolTip(leaves);
    }
    if (box_->size() != BoxSize()) {
        // Grown or shrunk: placed again, over a fresh copy of what lies
        // beneath it, its buttons shown there.
        ShowButtons(false, false);
        PlaceBoxSoon();
        return;
    }
    ShowButtons(offers, offers && asking_);
    LayOutButtons();
    box_->update();
}

void VNLoading::ShowButtons(bool way_out, bool keep_waiting) {
    QPushButton* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (focus && box_->isAncestorOf(focus) &&
        ((focus == box_->WayOut() && !way_out) || (focus == box_->KeepWaiting() && !keep_waiting))) {
        // A button that goes gives the focus back to the cover first (else
        // it would pass on to a widget of the window).
        setFocus(Qt::PopupFocusReason);
    }
    box_->WayOut()->setVisible(way_out);
    box_->KeepWaiting()->setVisible(keep_waiting);
    if (keep_waiting && focus_to_question_ && box_->isVisible() && isVisible()) {
        focus_to_question_ = false;
        KeyboardFocusStyle::ShowFocusAsKeyboards(box_->KeepWaiting());
        box_->KeepWaiting()->setFocus(Qt::PopupFocusReason);
    }
}

void VNLoading::LayOutButtons() {
    if (!box_) {
        return;
    }
    const QList<QPushButton*> shown = box_->Shown();
    if (shown.isEmpty()) {
        return;
    }
    int total = -kButtonGap;
    for (QPushButton* button : shown) {
        button->adjustSize();
        button->setFixedHeight(kButtonHeight);
        total += button->width() + kButtonGap;
    }
    int x = (box_->width() - total) / 2;
    const int y = box_->height() - kButtonsBottom - kButtonHeight;
    for (QPushButton* button : shown) {
        button->move(x, y);
        x += button->width() + kButtonGap;
    }
}

void VNLoading::TakeWayOut() {
    if (!OffersWayOut()) {
        return;
    }
    const quint64 latest = holds_.lastKey();
    const Operation operation = holds_.last();
    if (operation.give_up) {
        LOG(INFO) << "[LOG_CAT_APP] " << WindowName(window_).toStdString() << ": "
                  << DoingText(operation).toStdString() << " given up by the user after " << busy_since_.elapsed()
                  << " ms";
        operation.give_up();
        // The operation releases its hold; one that did not is let go here.
        Release(latest);
        return;
    }
    ending_ = true;
    asking_ = false;
    // The end is under way: a close that waited is not carried out besides.
    close_waiting_ = false;
    LOG(INFO) << "[LOG_CAT_APP] " << WindowName(window_).toStdString() << ": the program ended by the user after "
              << busy_since_.elapsed() << " ms, " << DoingText(operation).toStdString()
              << " not answered; the edits go to the next start's recovery";
    Refresh();
    AppLifecycle::Get()->QuitKeepingEdits();
}

void VNLoading::KeepWaiting() {
    if (!asking_) {
        return;
    }
    asking_ = false;
    focus_to_question_ = false;
    LogClose(window_, QStringLiteral("keeps waiting (继续等待)"));
    Refresh();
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

VNLoading::WorkHold VNLoading::HoldForWork(Operation operation) {
    const quint64 id = ++next_hold_;
    holds_.insert(id, std::move(operation));
    if (!covered_) {
        Begin();
    } else {
        // The box names the operation held now.
        Refresh();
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
        cover->following_ = true;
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
    if (!holds_.remove(hold)) {
        return;
    }
    if (IsBusy()) {
        // The box names the operation still held.
        Refresh();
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
    const Operation* named = Latest();
    LOG(INFO) << "[LOG_CAT_APP] " << WindowName(window_).toStdString() << " still busy after "
              << busy_since_.elapsed() << " ms: waits for the operation that holds its work"
              << (named ? " (" + DoingText(*named).toStdString() + ")" : std::string());
    Refresh();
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
    asking_ = false;
    ending_ = false;
    following_ = false;
    focus_to_question_ = false;
    setAccessibleDescription(QString());
    // The focus goes back before the cover goes: hiding the widget that has
    // it would pass it on to the next one first (which repaints on the way).
    if (hasFocus() || (box_ && box_->isAncestorOf(QApplication::focusWidget()))) {
        if (focus_before_ && focus_before_->window() == window_) {
            focus_before_->setFocus(Qt::PopupFocusReason);
        } else {
            clearFocus();
        }
    }
    focus_before_ = nullptr;
    if (box_) {
        box_->hide();
        box_->WayOut()->hide();
        box_->KeepWaiting()->hide();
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
        // Busy again (the next step of the same road began): an open is
        // given up (the close goes on), else the close waits for that to
        // end too.
        if (waiting_ || !CanGiveUpAll()) {
            LogClose(window_, QStringLiteral("busy again, waits"));
            Refresh();
            return;
        }
        GiveUpAll(QStringLiteral("busy again"));
        if (IsBusy()) {
            return;
        }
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
    // nothing, and its buttons are not shown.
    QPushButton* had_focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (had_focus && box_->isAncestorOf(had_focus)) {
        setFocus(Qt::PopupFocusReason);
    } else {
        had_focus = nullptr;
    }
    box_->WayOut()->hide();
    box_->KeepWaiting()->hide();
    copying_backdrop_ = true;
    box_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    backdrop_ = window_->grab(place);
    box_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    copying_backdrop_ = false;
    box_->setFixedSize(place.size());
    box_->setGeometry(place);
    box_->raise();
    box_->show();
    const bool offers = OffersWayOut();
    ShowButtons(offers, offers && asking_);
    LayOutButtons();
    if (had_focus && !had_focus->isHidden()) {
        had_focus->setFocus(Qt::PopupFocusReason);
    }
    box_->update();
}

void VNLoading::PaintBox(QPainter& painter) const {
    const QRect whole(QPoint(0, 0), box_ ? box_->size() : QSize(kSide, kSide));
    if (backdrop_.isNull()) {
        painter.fillRect(whole, kBackdropFallback);
    } else {
        painter.drawPixmap(0, 0, backdrop_);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(0, 0, 0, kBoxAlpha));
    painter.drawRoundedRect(whole, kBoxRadius, kBoxRadius, Qt::AbsoluteSize);

    const QStringList lines = NoticeLines();
    if (!lines.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(kNoticePixelSize);
        painter.setFont(font);
        painter.setPen(Qt::white);
        QRect line(kNoticeMargin, kNoticeTop, whole.width() - 2 * kNoticeMargin, kNoticeHeight);
        for (const QString& text : lines) {
            // A long file name loses its middle, never its end.
            painter.drawText(line, Qt::AlignCenter, painter.fontMetrics().elidedText(text, Qt::ElideMiddle, line.width()));
            line.translate(0, kLineHeight);
        }
    }

    // The dots stay in the middle of the box's top kSide square.
    painter.translate((whole.width() - kSide) / 2 + kDotShiftX, 0);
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
        case QEvent::KeyPress: {
            // Tab goes to the box's buttons when it shows some, never out.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && box_ && !box_->Shown().isEmpty()) {
                (key == Qt::Key_Tab ? box_->Shown().first() : box_->Shown().last())
                    ->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
            event->accept();
            return true;
        }
        // Keys: a shortcut override taken here keeps the window's
        // shortcuts from firing.
        case QEvent::ShortcutOverride:
            event->accept();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Nothing is dropped on a busy window.
            event->ignore();
            return true;
        default:
            if (IsTakenInput(event->type())) {
                event->accept();
                return true;
            }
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
                if (IsBusy() && DeferClose(event)) {
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool VNLoading::DeferClose(QEvent* event) {
    const QString how = event->spontaneous() ? QStringLiteral("spontaneous") : QStringLiteral("sent");
    if (following_) {
        // A floating dock: hiding it loses nothing.
        LogClose(window_, QStringLiteral("goes through, a floating dock of a busy window (%1)").arg(how));
        return false;
    }
    if (CanGiveUpAll()) {
        // A close stays a close: the opens are given up, the window is back
        // as it was, and the close goes on.
        GiveUpAll(QStringLiteral("the close (%1)").arg(how));
        if (!IsBusy()) {
            return false;
        }
    }
    event->ignore();
    const bool was_waiting = asking_;
    close_waiting_ = true;
    // What cannot be given up asks: end now, or wait.
    asking_ = !holds_.isEmpty();
    const Operation* named = Latest();
    LogClose(window_, QStringLiteral("deferred, the window is busy (%1): %2%3")
                          .arg(how, named ? DoingText(*named) + QStringLiteral("; ") : QString(),
                               asking_ ? QStringLiteral("asks 立即退出 or 继续等待") : QStringLiteral("waits for the wait")));
    if (asking_ && !was_waiting) {
        // The question's safe answer takes the focus, shown as the
        // keyboard's: Return waits, Tab reaches the way out.
        focus_to_question_ = true;
    }
    Refresh();
    return true;
}

bool VNLoading::CanGiveUpAll() const {
    return !holds_.isEmpty() && std::all_of(holds_.cbegin(), holds_.cend(), [](const Operation& operation) {
        return static_cast<bool>(operation.give_up);
    });
}

void VNLoading::GiveUpAll(const QString& why) {
    const QMap<quint64, Operation> given_up = holds_;
    for (auto it = given_up.cbegin(); it != given_up.cend(); ++it) {
        LogClose(window_, QStringLiteral("%1 given up for %2").arg(DoingText(it.value()), why));
        it.value().give_up();
        // The operation releases its hold; one that did not is let go here.
        Release(it.key());
    }
}

}  // namespace vynoa
