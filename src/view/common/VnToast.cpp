#include "view/common/VnToast.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWindow>

#include "ui_VnToast.h"
#include "view/common/ScreenUtil.h"

namespace vynoa {

namespace {

// Messages are measured in this font; fontconfig stands in the installed CJK
// face where it is missing, and the widths come from the face actually used.
QFont MeasureFont() {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(14);
    return font;
}

QPixmap RenderIcon(const QString& path, const QSize& size, qreal ratio) {
    return QIcon(path).pixmap(size, ratio, QIcon::Normal, QIcon::Off);
}

}  // namespace

VnToast* VnToast::GetInstance() {
    // Created once (static initialisation is thread-safe) and never deleted:
    // a static destructor would delete the widget after QApplication is gone.
    static VnToast* instance = new VnToast();
    return instance;
}

VnToast::VnToast() : timer_(new QTimer(this)), opacity_(new QGraphicsOpacityEffect) {
    // The form, the message font and the icons are made when the first
    // message shows (EnsureForm, IconFor): start-up makes the toast before
    // the home window and shows nothing in it.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &VnToast::dismiss);

    // Frameless, and a tool window while it has no window to be in.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // A message never takes the activation (and the keyboard focus) from
    // the window the user types in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The fades: a child's opacity is its effect's.
    opacity_->setOpacity(1.0);
    setGraphicsEffect(opacity_);
    // A dialog opened or closed while a message is on screen.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &VnToast::FollowWindows, Qt::QueuedConnection);
}

void VnToast::EnsureForm() {
    if (ui_) {
        return;
    }
    ui_ = std::make_unique<::Ui::VnToast>();
    ui_->setupUi(this);
    // Server texts are shown as they are, never interpreted as markup; the
    // measured width is that of the plain text.
    ui_->content_text->setTextFormat(Qt::PlainText);
    metrics_.emplace(MeasureFont());
    connect(ui_->close_bt, &QPushButton::clicked, this, &VnToast::OnClose);
}

VnToast::~VnToast() = default;

void VnToast::ShowToast(int type, const QString& text) {
    // An empty text would show an empty toast and, once queued, stall the
    // queue: it is dropped here.
    if (text.isEmpty()) {
        return;
    }
    if (!showing_) {
        ShowNow(type, text);
        return;
    }
    const ToastItem item(type, text);
    if (queue_.contains(item) || ui_->content_text->text() == text) {
        return;
    }
    queue_.append(item);
}

void VnToast::CloseToast() {
    closed_ = true;
    timer_->stop();
    emit releaseAnim();
    close();
}

void VnToast::dismiss() {
    if (!showing_) {
        return;
    }
    // One message ends once: a fade still running (or a timer still
    // pending) must not end it, or the next one, a second time.
    timer_->stop();
    emit releaseAnim();
    auto* fade = new QPropertyAnimation(opacity_, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(this, &VnToast::releaseAnim, fade, &QAbstractAnimation::stop);
    connect(fade, &QAbstractAnimation::finished, this, [this] {
        hide();
        showing_ = false;
        ShowNext();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void VnToast::OnClose() {
    timer_->stop();
    // A fade-out that finished later would hide the next message and show
    // yet another one.
    emit releaseAnim();
    showing_ = false;
    hide();
    ShowNext();
}

bool VnToast::ShowNow(int type, const QString& text) {
    QString shown = text;
    shown.remove(QStringLiteral("grpc"), Qt::CaseSensitive);
    if (shown.isEmpty()) {
        return false;
    }
    showing_ = true;
    closed_ = false;
    lasting_ = (type & kUntilClosed) != 0;

    EnsureForm();
    ui_->content_text->setText(shown);
    ui_->tips_img->setPixmap(IconFor(type & ~kUntilClosed));
    setAccessibleName(shown);

    const int width = metrics_->boundingRect(shown).width();
    ui_->content_text->setFixedWidth(width > max_text_width_ ? max_text_width_ : width + 5);
    ui_->frame->adjustSize();
    setFixedSize(ui_->frame->width(), ui_->frame->height());

    FadeIn();
    return true;
}

void VnToast::ShowNext() {
    while (!queue_.isEmpty()) {
        const ToastItem item = queue_.takeFirst();
        if (ShowNow(item.type, item.message)) {
            return;
        }
    }
}

QWidget* VnToast::WindowToBelongTo(int width) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->window()->isVisible() && modal->window()->width() >= width) {
        return modal->window();
    }
    return ScreenUtil::GetInstance()->PlacementWindow();
}

void VnToast::Place() {
    const QWidget* window = parentWidget();
    if (!window) {
        move(ScreenUtil::GetInstance()->GetToastPos(width(), height()));
        return;
    }
    // As ScreenUtil places it over a window: (W/2 - w/2, (H/4)*3 - h/2).
    move(window->width() / 2 - width() / 2, (window->height() / 4) * 3 - height() / 2);
}

void VnToast::Attach() {
    QWidget* window = WindowToBelongTo(width());
    if (window == parentWidget() && (window || isWindow())) {
        return;
    }
    if (QWidget* old = parentWidget()) {
        old->removeEventFilter(this);
    }
    if (guard_) {
        disconnect(guard_, nullptr, this, nullptr);
        delete guard_.data();
    }
    if (window) {
        // Made before the toast becomes the window's child, so the window
        // deletes it first: the toast leaves the window then, and is never
        // deleted with it.
        guard_ = new QObject(window);
        connect(guard_, &QObject::destroyed, this, &VnToast::LeaveWindow);
        setParent(window);
        window->installEventFilter(this);
    } else {
        setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    }
}

void VnToast::LeaveWindow() {
    guard_ = nullptr;
    setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // Shown again where it belongs once the window has gone.
    QTimer::singleShot(0, this, &VnToast::FollowWindows);
}

void VnToast::FollowWindows() {
    // Closed for the program's end: it stays closed.
    if (!showing_ || closed_) {
        return;
    }
    QWidget* window = WindowToBelongTo(width());
    if (window == parentWidget() && isVisible()) {
        Place();
        return;
    }
    Attach();
    Place();
    show();
    raise();
}

bool VnToast::eventFilter(QObject* watched, QEvent* event) {
    if (showing_ && watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
                Place();
                break;
            case QEvent::Hide:
                // The window closes (it may be deleted on the next turn):
                // the message moves to the window it belongs to now.
                FollowWindows();
                break;
            case QEvent::WindowBlocked:    // a modal dialog opened over it
            case QEvent::WindowUnblocked:  // ... and closed
                QTimer::singleShot(0, this, &VnToast::FollowWindows);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VnToast::FadeIn() {
    Attach();
    Place();
    auto* fade = new QPropertyAnimation(opacity_, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(this, &VnToast::releaseAnim, fade, &QAbstractAnimation::stop);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    show();
    raise();
    if (!lasting_) {
        timer_->start(show_time_);
    }
}

const QPixmap& VnToast::IconFor(int type) const {
    if (!icons_drawn_) {
        const QSize icon_size = ui_->tips_img->size();
        const qreal ratio = devicePixelRatioF();
        info_pixmap_ = RenderIcon(QStringLiteral(":/img/tips/info"), icon_size, ratio);
        right_pixmap_ = RenderIcon(QStringLiteral(":/img/tips/right"), icon_size, ratio);
        error_pixmap_ = RenderIcon(QStringLiteral(":/img/tips/error"), icon_size, ratio);
        icons_drawn_ = true;
    }
    switch (type) {
        case kInfo:
        case kNotice:
            return info_pixmap_;
        case kSuccess:
            return right_pixmap_;
        case kError:
            return error_pixmap_;
        default:
            return no_pixmap_;
    }
}

void VnToast::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    // Fully transparent: only the rounded frame shows.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), QColor(255, 255, 255, 0));
}

}  // namespace vynoa
