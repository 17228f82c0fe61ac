#pragma once
// "用户反馈": where to send problems and suggestions. A left press on the
// group invitation (label_2) copies the community group's number to the
// clipboard and shows "复制号码成功"; a left press on "填写表单" (form_label)
// opens the online feedback form, and so do Return, Enter and Space on the
// link once Tab has given it the focus (shown by the keyboard's focus
// frame). Other presses pass on. The close button, Return
// elsewhere and Escape reject.
//
// The menu runs it with exec() and no parent; it deletes itself when closed.

#include <QDialog>

#include <memory>

namespace Ui {
class FeedbackDialog;
}

namespace vynoa {

class FeedbackDialog : public QDialog {
    Q_OBJECT
public:
    explicit FeedbackDialog(QWidget* parent = nullptr);
    ~FeedbackDialog() override;

    // Opens the feedback form in the desktop's browser (a browser that does
    // not start is not reported).
    static void OpenFeedbackForm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<::Ui::FeedbackDialog> ui_;
};

}  // namespace vynoa
