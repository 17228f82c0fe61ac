#include "models/works/UnsavedWorkMarker.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <ctime>

#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "media/file/FileSync.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"

namespace vynoa {
namespace {

constexpr char kKey[] = "work_id=";
// "work_id=" and a signed 32-bit number with its line end, with room.
constexpr qint64 kMaxBytes = 64;

// Now, by the clock that stamps files (the coarse one): a file written
// after this call never has an earlier modification time.
QDateTime FileClockNow() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    constexpr qint64 kNanosecondsPerMillisecond = 1000000;
    return QDateTime::fromMSecsSinceEpoch(qint64(now.tv_sec) * 1000 + now.tv_nsec / kNanosecondsPerMillisecond);
}

// The requests of Follow, done in order by one job at a time on Qt's
// global pool.
class Requests {
public:
    struct Request {
        QString path;
        int work_id = 0;
        QDateTime marked_at;
    };

    void Add(Request request) {
        QMutexLocker lock(&mutex_);
        waiting_.append(std::move(request));
        if (!running_) {
            running_ = true;
            QThreadPool::globalInstance()->start([this] { Run(); });
        }
    }

    bool Wait(int msec) {
        QDeadlineTimer deadline(std::max(0, msec));
        QMutexLocker lock(&mutex_);
        while (running_) {
            if (!idle_.wait(&mutex_, deadline)) {
                return !running_;
            }
        }
        return true;
    }

private:
    void Run() {
        for (;;) {
            QList<Request> batch;
            {
                QMutexLocker lock(&mutex_);
                if (waiting_.isEmpty()) {
                    running_ = false;
                    idle_.wakeAll();
                    return;
                }
                batch.swap(waiting_);
            }
            for (qsizetype i = 0; i < batch.size(); ++i) {
                // A later request for the same marker replaces this one.
                if (i + 1 < batch.size() && batch.at(i + 1).path == batch.at(i).path) {
                    continue;
                }
                const Request& request = batch.at(i);
                UnsavedWorkMarker::Write(request.path, request.work_id, request.marked_at);
                if (request.work_id == 0) {
                    // The removal lasts too.
                    media::FileSync::syncFolderOf(QFile::encodeName(request.path).toStdString());
                }
            }
        }
    }

    QMutex mutex_;
    QWaitCondition idle_;
    QList<Request> waiting_;
    bool running_ = false;
};

// Made once and never destroyed: a job may still run at the very end.
Requests& PendingRequests() {
    static auto* requests = new Requests;
    return *requests;
}

}  // namespace

QString UnsavedWorkMarker::DefaultPath() {
    return QDir(FileUtils::GetAutoBackupDir()).filePath(QStringLiteral("unsaved_work.marker"));
}

void UnsavedWorkMarker::Follow(int work_id) {
    Follow(DefaultPath(), work_id);
}

void UnsavedWorkMarker::Follow(const QString& path, int work_id) {
    PendingRequests().Add({path, work_id, FileClockNow()});
}

bool UnsavedWorkMarker::WaitForWrites(int msec) {
    return PendingRequests().Wait(msec);
}

bool UnsavedWorkMarker::Write(const QString& path, int work_id, const QDateTime& marked_at) {
    if (work_id == 0) {
        Remove(path);
        return true;
    }
    const QByteArray bytes = QByteArray(kKey) + QByteArray::number(work_id) + '\n';
    AtomicFileWriter file(path);
    if (!(file.Open() && file.Write(bytes) && (!marked_at.isValid() || file.SetModificationTime(marked_at)) &&
          file.Commit())) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK",
                                             QStringLiteral("unsaved work marker not written: ") + file.LogText());
        return false;
    }
    return true;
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
    // Opened without blocking and read only when it is a regular file: a
    // FIFO put there would hold the start for ever.
    QByteArray bytes;
    if (FileUtils::ReadRegularFile(path, kMaxBytes, &bytes) != FileUtils::ReadResult::kRead) {
        return 0;
    }
    return Parse(bytes);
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
