#pragma once
// Asks a logged-out user to accept the user agreement and the privacy policy
// before the browser login opens. "同意并继续" accepts (result 1) only while
// "我已阅读并同意" is ticked; "不同意并退出" and Escape reject (result 0),
// which ends the program. The two links open their documents in the browser.
// Frameless, deletes itself when closed; the home window runs it with exec().

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace vynoa {

class UserAgreementDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserAgreementDialog(QWidget* parent = nullptr);
    ~UserAgreementDialog() override;

private slots:
    void onBt1Click();
    void onBt2Click();
    void onAgreementClick();
    void onPrivacyClick();
    void onCb1Check();

private:
    void BuildForm();

    QCheckBox* agree_cb_ = nullptr;
    QPushButton* post_bt_ = nullptr;
    QPushButton* cancel_bt_ = nullptr;
    QPushButton* user_agreement_bt_ = nullptr;
    QPushButton* privacy_policy_bt_ = nullptr;
};

}  // namespace vynoa
