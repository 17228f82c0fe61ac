#pragma once
// The account button of the home page: a round avatar and the user's phone
// number when logged in, the default avatar and "点击登录账户" when not.
// While logged in, hovering it reveals a logout image whose left click it
// reports with SnLogoutClickedByLoginBt (the button's own clicked is left to
// its owner). The button sizes the container it sits in (its parent widget)
// to fit the text, so it is built with one.

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include "view/common/AvatarIcon.h"

class QHBoxLayout;

namespace vynoa {

class LoginButton : public QPushButton {
    Q_OBJECT
public:
    explicit LoginButton(QWidget* parent = nullptr);

    // Re-reads the account: avatar, text, logout image and the container's
    // size. The home page calls it whenever the login state may have changed.
    void RefreshLoginState();
    // The account's downloaded avatar when its file exists, else the default.
    void UpdateAvatar();

signals:
    // A left-button press on the logout image.
    void SnLogoutClickedByLoginBt();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The name, elided to the widest it may be, and the container's size.
    void FitName();
    void ShowLogoutImage();

    QHBoxLayout* layout_;
    AvatarIcon avatar_;
    QPixmap avatar_pixmap_;
    QLabel logout_label_;
    QLabel name_label_;
    QString login_text_;
    int max_name_width_ = 97;
    QString logout_style_;
    QString name_style_;
    // The account's text (the phone number or the login text) to fit.
    QString name_text_;
    bool logged_in_ = false;
};

}  // namespace vynoa
