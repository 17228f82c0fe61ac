#include "models/works/UnsavedWorkMarker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"

namespace vynoa {
namespace {

constexpr char kKey[] = "work_id=";
// "work_id=" and a signed 32-bit number with its line end, with room.
constexpr qint64 kMaxBytes = 64;

}  // namespace

QString UnsavedWorkMarker::DefaultPath() {
    return QDir(FileUtils::GetAutoBackupDir()).filePath(QStringLiteral("unsaved_work.marker"));
}

bool UnsavedWorkMarker::Write(int work_id) {
    return Write(DefaultPath(), work_id);
}

bool UnsavedWorkMarker::Write(const QString& path, int work_id) {
    if (work_id == 0) {
        Remove(path);
        return true;
    }
    const QByteArray bytes = QByteArray(kKey) + QByteArray::number(work_id) + '\n';
    AtomicFileWriter file(path);
    if (!(file.Open() && file.Write(bytes) && file.Commit())) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK",
                                             QStringLiteral("unsaved work marker not written: ") + file.LogText());
        return false;
    }
    return true;
}

void UnsavedWorkMarker::Remove() {
    Remove(DefaultPath());
}

void UnsavedWorkMarker::Remove(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path)) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK",
                                             QStringLiteral("unsaved work marker not removed: ") + path);
    }
}

int UnsavedWorkMarker::Parse(const QByteArray& bytes) {
    if (bytes.size() > kMaxBytes || !bytes.startsWith(kKey) || !bytes.endsWith('\n')) {
        return 0;
    }
    const QByteArray number = bytes.mid(qstrlen(kKey), bytes.size() - qstrlen(kKey) - 1);
    // Digits with an optional minus sign only: no spaces, no plus sign.
    const bool plain = !number.isEmpty() && std::all_of(number.begin() + (number.startsWith('-') ? 1 : 0),
                                                        number.end(), [](char c) { return c >= '0' && c <= '9'; });
    bool ok = false;
    const int id = plain ? number.toInt(&ok) : 0;
    return ok ? id : 0;
}

int UnsavedWorkMarker::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return Parse(file.read(kMaxBytes + 1));
}

bool UnsavedWorkMarker::HoldsEditsOf(const QString& backup_path, const QString& marker_path) {
    const QFileInfo backup(backup_path);
    const QFileInfo marker(marker_path);
    return backup.isFile() && marker.isFile() &&
           backup.fileTime(QFileDevice::FileModificationTime) >= marker.fileTime(QFileDevice::FileModificationTime);
}

int UnsavedWorkMarker::TakePending() {
    return TakePending(ModelProvider::GetInstance(), DefaultPath());
}

int UnsavedWorkMarker::TakePending(ModelProvider* hub, const QString& path) {
    if (!hub || !hub->GetLocalProvider() || !QFile::exists(path)) {
        return 0;
    }
    int work_id = Read(path);
    if (work_id == 0) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("unsaved work marker unreadable; removed"));
    } else if (!HoldsEditsOf(UserWorkCenter::GetAutoBackupPath(work_id), path)) {
        // A backup of an earlier run (or none): restoring it would bring
        // back none of the edits, and could put an older state over a
        // saved file.
        qInfo().noquote() << APP_LOG_LINE(
            "LOG_CAT_WORK",
            QStringLiteral("the last run ended with unsaved edits of work %1, none of them backed up").arg(work_id));
        work_id = 0;
    } else {
        qInfo().noquote() << APP_LOG_LINE("LOG_CAT_WORK",
                                          QStringLiteral("the last run ended with unsaved edits of work %1").arg(work_id));
        hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, work_id);
    }
    Remove(path);
    return work_id;
}

}  // namespace vynoa
