#pragma once
// The creation notice shown to a logged-in user before a work opens in the
// editor: the registered phone number is recorded, and works must state the
// synthesis technique they use. "我已知悉" accepts (result 1) and, when
// "下次不再提醒" is ticked, emits haveShowClick so that the caller stores the
// acknowledgement for good. Escape rejects (result 0). Frameless tool
// window, deletes itself when closed; the home window runs it with exec().

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vynoa {

class CreateAgreement1Dialog : public QDialog {
    Q_OBJECT
public:
    explicit CreateAgreement1Dialog(QWidget* parent = nullptr);
    ~CreateAgreement1Dialog() override;

signals:
    void haveShowClick();

private slots:
    void onPost();

private:
    void BuildForm();

    QCheckBox* not_show_cb_ = nullptr;
    QPushButton* post_bt_ = nullptr;
    QLabel* title_ = nullptr;
};

}  // namespace vynoa
