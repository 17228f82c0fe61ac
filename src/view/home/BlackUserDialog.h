#pragma once
// Tells the user that the account has been closed (the server refused it):
// a fixed notice, a contact hint with a QR picture and "确定". "确定" and the
// close button just close it; the account is already logged out when it is
// shown. Frameless, deletes itself when closed; the home window opens it
// window-modal with open() and reads no result.

#include <QDialog>

namespace vynoa {

class BlackUserDialog : public QDialog {
    Q_OBJECT
public:
    explicit BlackUserDialog(QWidget* parent = nullptr);
    ~BlackUserDialog() override;

private slots:
    void onPost();

private:
    void BuildForm();
};

}  // namespace vynoa
