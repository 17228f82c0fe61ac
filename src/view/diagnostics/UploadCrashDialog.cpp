/*
 * Turns the user's answer into stored settings and an upload, or into a cleared dump id. The two
 * check boxes are read and saved in onPost alone, so refusing leaves the earlier answers as they
 * were. The dump and work ids given at construction are held until onPost passes them on.
 */
#include "view/diagnostics/UploadCrashDialog.h"

#include <QDesktopServices>
#include <QUrl>

#include "models/diagnostics/CrashLogUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/provider/ModelProvider.h"
#include "ui_UploadCrashDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

UploadCrashDialog::UploadCrashDialog(const QString& dump_id, int work_id, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UploadCrashDialog>()), dump_id_(dump_id), work_id_(work_id) {
    ui_->setupUi(this);
    // "允许" is the default: the question opens on it and Return answers it.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->label)
        ->Close(ui_->close_bt)
        ->Default(ui_->post_bt)
        ->OpensUnasked();  // asked at start
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->post_bt, &QPushButton::clicked, this, &UploadCrashDialog::onPost);
    connect(ui_->open_log_bt, &QPushButton::clicked, this, &UploadCrashDialog::onOpenLog);
}

UploadCrashDialog::~UploadCrashDialog() = default;

void UploadCrashDialog::onOpenLog() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(CrashLogUtils::DumpDir()));
}

void UploadCrashDialog::onPost() {
    ModelProvider* hub = ModelProvider::GetInstance();
    const bool with_project = ui_->upload_project_cb->isChecked();
    // Both answers are stored before the upload starts. The project choice also goes along as an
    // argument, so the upload call gets the same value that was saved.
    hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS, ui_->no_rem_cb->isChecked());
    hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE, with_project);
    CrashLogUtils::GetInstance()->UploadCrashLogWithProFile(dump_id_, work_id_, with_project);
    accept();
}

// An empty id replaces the stored latest dump id. onPost ends with accept(), which does not pass
// through here, so consenting leaves that id alone.
void UploadCrashDialog::reject() {
    ModelProvider::GetInstance()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, QString());
    QDialog::reject();
}

}  // namespace vynoa
