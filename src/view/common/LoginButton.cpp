#include "view/common/LoginButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>

#include "models/account/UserAccount.h"

namespace vynoa {

namespace {

constexpr int kHeight = 50;
// The container's width beyond the name: avatar, margins and spacings, and
// the logout image while logged in.
constexpr int kLoggedInExtra = 100;
constexpr int kLoggedOutExtra = 80;

}  // namespace

LoginButton::LoginButton(QWidget* parent)
    : QPushButton(parent),
      layout_(new QHBoxLayout),
      avatar_(this),
      logout_label_(this),
      logout_pixmap_(QIcon(QStringLiteral(":/img/home/%1").arg(QStringLiteral("login_out")))
                         .pixmap(QSize(30, 30), QIcon::Normal, QIcon::Off)),
      name_label_(this),
      login_text_(tr("点击登录账户")),
      logout_style_(QStringLiteral("\n\t\t\tbackground-color: transparent;\n\t\t")),
      name_style_(logout_style_ + QStringLiteral("\n\t\t\tborder: none;\n\t\t\tborder-radius: 0px;\n\t\t\tcolor: "
                                                 "rgba(255, 255, 255, 0.64);\n\t\t\tfont-size: 12px;\n\t\t")) {
    avatar_.setFixedSize(32, 32);
    avatar_.SetBorderColor(QColor(83, 86, 89));

    logout_label_.setObjectName(QStringLiteral("logoutLabel"));
    logout_label_.setFixedSize(30, 30);
    logout_label_.setPixmap(logout_pixmap_);
    logout_label_.hide();
    logout_label_.installEventFilter(this);
    logout_label_.setStyleSheet(logout_style_);

    name_label_.setObjectName(QStringLiteral("nameLabel"));
    name_label_.setStyleSheet(name_style_);
    name_label_.setText(login_text_);

    layout_->setContentsMargins(18, 0, 10, 0);
    layout_->setSpacing(0);
    layout_->addWidget(&avatar_, 0, Qt::AlignVCenter);
    layout_->addSpacing(5);
    layout_->addWidget(&name_label_, 0, Qt::AlignVCenter);
    layout_->addSpacing(2);
    setLayout(layout_);

    RefreshLoginState();
}

void LoginButton::UpdateAvatar() {
    // The downloaded picture once it is there; a file that does not load
    // (cut short, not an image) shows the default as well.
    const QString path = UserAccount::GetInstance()->GetUserAvatarPath();
    QPixmap shown = path == UserAccount::kDefaultHeadImage ? QPixmap() : QPixmap(path);
    // The default is an SVG resource without a suffix: named as such, it is
    // read by the SVG reader alone instead of every image plugin probing it.
    avatar_pixmap_ = shown.isNull() ? QPixmap(UserAccount::kDefaultHeadImage, "svg") : shown;
    avatar_.setPixmap(avatar_pixmap_);
}

void LoginButton::RefreshLoginState() {
    UpdateAvatar();

    const UserAccount* account = UserAccount::GetInstance();
    const bool logged_in = account->IsLogin();
    const QString text = logged_in ? account->GetPhoneNum() : login_text_;
    // Measured in the font of the label's style sheet (12 px), which a
    // label not yet shown has not taken yet.
    name_label_.ensurePolished();
    const QFontMetrics metrics(name_label_.font());
    int width = metrics.boundingRect(text).width();
    QString shown = text;

    if (logged_in) {
        // Only one logout image, however often the state is refreshed.
        if (layout_->indexOf(&logout_label_) < 0) {
            layout_->addWidget(&logout_label_, 0, Qt::AlignVCenter);
        }
        if (width > max_name_width_) {
            const int limit = max_name_width_ - metrics.boundingRect(QStringLiteral("...")).width();
            QString prefix;
            for (const QChar c : text) {
                if (metrics.boundingRect(prefix).width() >= limit) {
                    break;
                }
                prefix += c;
            }
            prefix.chop(1);
            shown = prefix + QStringLiteral("...");
            width = max_name_width_;
        }
    } else {
        layout_->removeWidget(&logout_label_);
        logout_label_.hide();
    }

    name_label_.setText(shown);
    name_label_.setFixedWidth(width);
    name_label_.adjustSize();
    setAccessibleName(text);
    // A button without a container has nothing to size.
    if (QWidget* container = parentWidget()) {
        container->setFixedSize(name_label_.width() + (logged_in ? kLoggedInExtra : kLoggedOutExtra), kHeight);
    }
}

bool LoginButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &logout_label_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit SnLogoutClickedByLoginBt();
        return true;
    }
    return QPushButton::eventFilter(watched, event);
}

void LoginButton::enterEvent(QEnterEvent* event) {
    if (UserAccount::GetInstance()->IsLogin()) {
        logout_label_.show();
        logout_label_.setEnabled(true);
    }
    QPushButton::enterEvent(event);
}

void LoginButton::leaveEvent(QEvent* event) {
    if (UserAccount::GetInstance()->IsLogin() && logout_label_.isVisible()) {
        logout_label_.setEnabled(false);
        logout_label_.hide();
    }
    QPushButton::leaveEvent(event);
}

}  // namespace vynoa
