#pragma once
// Asks, after a crash, whether the crash log may be sent to the developers,
// and whether the project that was open goes with it. "允许" stores both
// answers (with "下次不再提醒" checked, later crash logs go without asking)
// and starts the upload (Return too: it is the default); "拒绝", the close
// button or Escape forgets the dump; "查看日志" opens the dump folder and
// leaves the dialog open.
//
// A frameless tool window that deletes itself when closed; the home page
// opens it window-modal.

#include <QDialog>
#include <QString>

#include <memory>

namespace vynoa {

namespace Ui {
class UploadCrashDialog;
}

class UploadCrashDialog : public QDialog {
    Q_OBJECT
public:
    UploadCrashDialog(const QString& dump_id, int work_id, QWidget* parent = nullptr);
    ~UploadCrashDialog() override;

private slots:
    void onOpenLog();
    void onPost();

public:
    // "拒绝", the close button, Escape: the dump is forgotten.
    void reject() override;

private:
    std::unique_ptr<Ui::UploadCrashDialog> ui_;
    QString dump_id_;
    int work_id_;
};

}  // namespace vynoa
