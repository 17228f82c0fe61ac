#pragma once
// Asks a logged-out user to accept the user agreement and the privacy policy
// before the browser login opens. "同意并继续" accepts (result 1) only while
// "我已阅读并同意" is ticked; "不同意并退出" and Escape reject (result 0),
// which ends the program. The two links open their documents in the browser.
// It opens on the box: Return there ticks it, and once it is ticked presses
// "同意并继续", the default; a link opens only on a click or on Return or
// Space while it has the focus. Frameless, deletes itself when closed; the
// home window runs it with exec().

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vynoa {

class UserAgreementDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserAgreementDialog(QWidget* parent = nullptr);
    ~UserAgreementDialog() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onBt1Click();
    void onBt2Click();
    void onAgreementClick();
    void onPrivacyClick();
    void onCb1Check();

private:
    void BuildForm();

    QLabel* title_ = nullptr;
    QCheckBox* agree_cb_ = nullptr;
    QPushButton* post_bt_ = nullptr;
    QPushButton* cancel_bt_ = nullptr;
    QPushButton* user_agreement_bt_ = nullptr;
    QPushButton* privacy_policy_bt_ = nullptr;
};

}  // namespace vynoa
