/*
 * Packs a crash dump, with the work's backup if asked, and passes the zip to the network provider
 * through signals on the hub. UploadCrashLogWithProFile checks the id, fills a staging folder and
 * zips it, then calls Send or parks the upload in waiting_. The hub's reply ends in Finish, which
 * settles the stored dump id, deletes the zip and sends the next in line. in_flight_ and current_
 * tie a reply to its upload.
 */
#include "models/diagnostics/CrashLogUtils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip/JlCompress.h>

#include <algorithm>

#include "common/FileUtils.h"
#include "models/diagnostics/CrashHandler.h"
#include "models/diagnostics/CrashMarker.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/kavu/SecretMask.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"

namespace vynoa {
namespace {

// Leaves the stored work id as it is; the dump id alone is reset.
void ClearStoredDumpId(ModelProvider* hub) {
    hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, QString());
}

}  // namespace

CrashLogUtils::CrashLogUtils() : hub_(ModelProvider::GetInstance()) {}

QString CrashLogUtils::DumpDir() {
    return CrashHandler::DefaultDumpDir();
}

QString CrashLogUtils::StagingDir(const QString& dump_id) {
    return QDir(DumpDir()).filePath(QStringLiteral("upload_") + dump_id);
}

QString CrashLogUtils::ZipPath(const QString& dump_id) {
    return QDir(DumpDir()).filePath(QStringLiteral("upload_") + dump_id + QStringLiteral(".zip"));
}

void CrashLogUtils::UploadCrashLogWithProFile(const QString& dump_id, int work_id, bool with_project_file) {
    // The id comes from the settings file and names folders that are removed
    // whole: anything but a dump id of ours is dropped like a missing dump.
    if (!CrashMarker::IsDumpId(dump_id)) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_NETWORK",
                                             QStringLiteral("not a dump id: \"%1\"; cleared").arg(dump_id.left(64)));
        ClearStoredDumpId(hub_);
        return;
    }
    // The same dump on its way already: staging it again would replace the
    // zip being sent.
    const auto same = [&](const Upload& upload) { return upload.dump_id == dump_id; };
    // current_ keeps its last value after Finish, so it counts only while in_flight_ is set;
    // without that test a dump whose upload failed could not be sent again in this run.
    if ((in_flight_ && same(current_)) || std::any_of(waiting_.cbegin(), waiting_.cend(), same)) {
        return;
    }
    const QDir dump_dir(DumpDir());
    const QString staging = StagingDir(dump_id);
    QDir staging_dir(staging);
    // Files left by an earlier try must go: QFile::copy does not overwrite, so a leftover dump
    // would make the copy below fail, and a leftover backup would be packed unasked.
    if (staging_dir.exists()) {
        staging_dir.removeRecursively();
    }
    QDir().mkpath(staging);

    const QString dump_name = dump_id + QStringLiteral(".dmp");
    const QString dump_path = dump_dir.filePath(dump_name);
    if (!QFileInfo(dump_path).isFile()) {
        ClearStoredDumpId(hub_);
        return;
    }
    const QString zip_path = ZipPath(dump_id);
    bool staged = QFile::copy(dump_path, staging_dir.filePath(dump_name));
    // A work id of 0 (the setting's default) or -1 (none) adds no backup. A missing backup file
    // still lets the dump go alone, but one that exists and cannot be copied stops the upload.
    if (staged && with_project_file && work_id > 0) {
        const QString backup = UserWorkCenter::GetAutoBackupPath(work_id);
        if (QFileInfo(backup).isFile()) {
            staged = QFile::copy(backup, staging_dir.filePath(QFileInfo(backup).fileName()));
        }
    }
    QFile::remove(zip_path);
    if (!staged || !JlCompress::compressDir(zip_path, staging, true)) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_NETWORK",
                                             QStringLiteral("cannot pack %1; left for the next start").arg(zip_path));
        QFile::remove(zip_path);
        return;
    }

    const Upload upload{dump_id, zip_path};
    // The zip is complete by now, so a parked upload needs nothing but the Send that Finish makes.
    if (in_flight_) {
        waiting_.push_back(upload);
        return;
    }
    Send(upload);
}

void CrashLogUtils::Send(const Upload& upload) {
    // State and connections come before the emit below: a directly connected provider may answer
    // inside it, and Finish must then find them in place.
    in_flight_ = true;
    current_ = upload;
    progress_ = connect(hub_, &ModelProvider::SnRepUploadProgressChangedByNet, this,
                        [](qlonglong bytes_sent, qlonglong total_len) {
                            qDebug().noquote() << APP_LOG_LINE(
                                "LOG_CAT_NETWORK", QStringLiteral("上传进度======：%1 %2").arg(bytes_sent).arg(total_len));
                        });
    failure_ = connect(hub_, &ModelProvider::SnRepUploadCrashLogWithProFileFailByNet, this,
                       [this](const QString& error) { Finish(false, error); });
    success_ = connect(hub_, &ModelProvider::SnRepUploadCrashLogWithProFileSuccessByNet, this,
                       [this](const QString& result) { Finish(true, result); });
    emit hub_->SnReqUploadCrashLogWithProFileByNet(false, upload.zip_path);
}

void CrashLogUtils::Finish(bool succeeded, const QString& text) {
    // One reply per upload: whatever comes later belongs to another one.
    disconnect(progress_);
    disconnect(failure_);
    disconnect(success_);
    const Upload upload = current_;
    in_flight_ = false;
    // The text is the server's reply, or the failure's text quoting the address: its secrets are masked.
    if (succeeded) {
        qDebug().noquote() << APP_LOG_LINE("LOG_CAT_NETWORK", QStringLiteral("上传完成：") +
                                                                  Kavu::SecretMask::apply(text) +
                                                                  QStringLiteral("，") + upload.zip_path);
        // Only this upload's dump is settled; a newer one stays pending.
        const QString stored = hub_->GetStringValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, QString());
        if (stored == upload.dump_id) {
            ClearStoredDumpId(hub_);
        }
    } else {
        qWarning().noquote() << APP_LOG_LINE(
            "LOG_CAT_NETWORK", QStringLiteral("上传失败======：") + Kavu::SecretMask::apply(text));
    }
    QFile::remove(upload.zip_path);
    // First come, first sent, and a failed upload does not hold up the rest.
    if (!waiting_.empty()) {
        const Upload next = waiting_.front();
        waiting_.pop_front();
        Send(next);
    }
}

}  // namespace vynoa
