#pragma once
// Confirms the deletion of work records and asks whether their project files
// go to the trash as well. Frameless; deletes itself when it closes. It
// opens on "确认", the default (Return). The caller opens it
// (QDialog::open) and reads IsDeleteLocalFile on finished.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace vynoa {

class DeleteWorkDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeleteWorkDialog(QWidget* parent = nullptr);

    bool IsDeleteLocalFile() const;

    QCheckBox* DeleteLocalFileBox() const { return delete_cbx_; }
    QPushButton* OkButton() const { return ok_btn_; }
    QPushButton* CancelButton() const { return cancel_btn_; }

private slots:
    void OnMakeSure();
    void OnCancel();

private:
    QCheckBox* delete_cbx_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    QPushButton* ok_btn_ = nullptr;
};

}  // namespace vynoa
