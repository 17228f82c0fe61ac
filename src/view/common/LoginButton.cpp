#include "view/common/LoginButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <utility>

#include "common/FileUtils.h"
#include "models/account/UserAccount.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"
#include "view/common/ImageUtils.h"

namespace vynoa {

namespace {

constexpr int kHeight = 50;
// The container's width beyond the name: avatar, margins and spacings, and
// the logout image while logged in.
constexpr int kLoggedInExtra = 100;
constexpr int kLoggedOutExtra = 80;
// Far more than a downloaded avatar takes.
constexpr qint64 kMaxAvatarBytes = qint64(8) << 20;

}  // namespace

LoginButton::LoginButton(QWidget* parent)
    : QPushButton(parent),
      layout_(new QHBoxLayout),
      avatar_(this),
      logout_label_(this),
      name_label_(this),
      login_text_(tr("点击登录账户")),
      logout_style_(QStringLiteral("\n\t\t\tbackground-color: transparent;\n\t\t")),
      name_style_(logout_style_ + QStringLiteral("\n\t\t\tborder: none;\n\t\t\tborder-radius: 0px;\n\t\t\tcolor: "
                                                 "rgba(255, 255, 255, 0.64);\n\t\t\tfont-size: 12px;\n\t\t")) {
    avatar_.setFixedSize(32, 32);
    avatar_.SetBorderColor(QColor(83, 86, 89));

    logout_label_.setObjectName(QStringLiteral("logoutLabel"));
    logout_label_.setFixedSize(30, 30);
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
    // Read through the careful reader: a FIFO in its place would hold the
    // UI thread for ever.
    QPixmap shown;
    if (path != UserAccount::kDefaultHeadImage) {
        QByteArray bytes;
        QString why;
        if (FileUtils::ReadRegularFile(path, kMaxAvatarBytes, &bytes, &why) == FileUtils::ReadResult::kRead) {
            shown.loadFromData(bytes);
        } else {
            WarnInLog(APP_LOG_LINE("LOG_CAT_IMG", QStringLiteral("avatar \"%1\" not read: %2").arg(path, why)));
        }
    }
    // The default is an SVG resource without a suffix: named as such, it is
    // read by the SVG reader alone instead of every image plugin probing it.
    avatar_pixmap_ = shown.isNull() ? QPixmap(UserAccount::kDefaultHeadImage, "svg") : shown;
    avatar_.setPixmap(avatar_pixmap_);
}

void LoginButton::RefreshLoginState() {
    UpdateAvatar();

    const UserAccount* account = UserAccount::GetInstance();
    logged_in_ = account->IsLogin();
    name_text_ = logged_in_ ? account->GetPhoneNum() : login_text_;
    if (logged_in_) {
        // Only one logout image, however often the state is refreshed.
        if (layout_->indexOf(&logout_label_) < 0) {
            layout_->addWidget(&logout_label_, 0, Qt::AlignVCenter);
        }
    } else {
        layout_->removeWidget(&logout_label_);
        logout_label_.hide();
    }
    setAccessibleName(name_text_);
    // Until it is polished the name shows unshortened; polishing fits it.
    if (testAttribute(Qt::WA_WState_Polished)) {
        FitName();
    } else {
        name_label_.setText(name_text_);
    }
}

void LoginButton::FitName() {
    // Measured in the font of the label's style sheet (12 px), which a
    // label not yet shown has not taken yet.
    name_label_.ensurePolished();
    const QFontMetrics metrics(name_label_.font());
    int width = metrics.boundingRect(name_text_).width();
    QString shown = name_text_;
    if (logged_in_ && width > max_name_width_) {
        const int limit = max_name_width_ - metrics.boundingRect(QStringLiteral("...")).width();
        QString prefix;
        for (const QChar c : std::as_const(name_text_)) {
            if (metrics.boundingRect(prefix).width() >= limit) {
                break;
            }
            prefix += c;
        }
        prefix.chop(1);
        shown = prefix + QStringLiteral("...");
        width = max_name_width_;
    }
    name_label_.setText(shown);
    name_label_.setFixedWidth(width);
    name_label_.adjustSize();
    // A button without a container has nothing to size.
    if (QWidget* container = parentWidget()) {
        container->setFixedSize(name_label_.width() + (logged_in_ ? kLoggedInExtra : kLoggedOutExtra), kHeight);
    }
}

void LoginButton::ShowLogoutImage() {
    if (logout_label_.pixmap().isNull()) {
        logout_label_.setPixmap(ImageUtils::GetSvgPixmap(QStringLiteral(":/img/home/%1").arg(QLatin1String("login_out")),
                                                         logout_label_.size(), devicePixelRatioF()));
    }
    logout_label_.show();
    logout_label_.setEnabled(true);
}

bool LoginButton::event(QEvent* event) {
    const bool done = QPushButton::event(event);
    // Polished on its way to the screen, before its window lays it out: the
    // container's size is known in time for the first frame.
    if (event->type() == QEvent::Polish) {
        FitName();
    }
    return done;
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
        ShowLogoutImage();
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
