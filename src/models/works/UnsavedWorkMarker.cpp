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
#include <functional>

#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "media/file/FileSync.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"
#include "works/project/ProjectFileManager.h"

namespace vynoa {
namespace {

constexpr char kKey[] = "work_id=";
constexpr char kSessionKey[] = "session=";
constexpr char kGenerationKey[] = "generation=";
constexpr char kFileKey[] = "file=";
// Four lines, the longest a path of the system's longest (4096 bytes) with
// every byte percent-encoded, with room; a larger file is not a marker.
constexpr qint64 kMaxBytes = 16 * 1024;

// Digits with an optional minus sign only: no spaces, no plus sign.
bool PlainNumber(const QByteArray& number, bool allow_sign) {
    const bool sign = allow_sign && number.startsWith('-');
    return number.size() > (sign ? 1 : 0) &&
           std::all_of(number.begin() + (sign ? 1 : 0), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Now, by the clock that stamps files (the coarse one): a file written
// after this call never has an earlier modification time.
QDateTime FileClockNow() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    constexpr qint64 kNanosecondsPerMillisecond = 1000000;
    return QDateTime::fromMSecsSinceEpoch(qint64(now.tv_sec) * 1000 + now.tv_nsec / kNanosecondsPerMillisecond);
}

// The requests of Follow, done in order by one job at a time on Qt's
// global pool; a save's own steps (InOrder) take their turn among them.
class Requests {
public:
    struct Request {
        QString path;
        UnsavedWorkMarker::Mark mark;
        QDateTime marked_at;
    };

    void Add(Request request) {
        QMutexLocker lock(&mutex_);
        waiting_.append(std::move(request));
        if (!runner_started_) {
            runner_started_ = true;
            QThreadPool::globalInstance()->start([this] { Run(); });
        }
    }

    bool Wait(int msec) {
        QDeadlineTimer deadline(std::max(0, msec));
        QMutexLocker lock(&mutex_);
        while (runner_started_ || applying_ || !waiting_.isEmpty()) {
            if (!idle_.wait(&mutex_, deadline)) {
                return !(runner_started_ || applying_ || !waiting_.isEmpty());
            }
        }
        return true;
    }

    // Runs `step` on the calling thread once every request made before is
    // done, with no request done meanwhile. It waits only for a thread that
    // is writing, never for a job still queued (that one's requests are done
    // here), so it cannot wait on a pool it occupies.
    void InOrder(const std::function<void()>& step) {
        QList<Request> batch;
        {
            QMutexLocker lock(&mutex_);
            while (applying_) {
                idle_.wait(&mutex_);
            }
            applying_ = true;
            batch.swap(waiting_);
        }
        Apply(batch);
        step();
        QMutexLocker lock(&mutex_);
        applying_ = false;
        idle_.wakeAll();
    }

private:
    void Run() {
        for (;;) {
            QList<Request> batch;
            {
                QMutexLocker lock(&mutex_);
                while (applying_) {
                    idle_.wait(&mutex_);
                }
                if (waiting_.isEmpty()) {
                    runner_started_ = false;
                    idle_.wakeAll();
                    return;
                }
                applying_ = true;
                batch.swap(waiting_);
            }
            Apply(batch);
            QMutexLocker lock(&mutex_);
            applying_ = false;
            idle_.wakeAll();
        }
    }

    static void Apply(QList<Request> batch) {
        for (qsizetype i = 0; i < batch.size(); ++i) {
            // A later request for the same marker replaces this one (and
            // keeps its first unsaved edit when it is of the same session).
            if (i + 1 < batch.size() && batch.at(i + 1).path == batch.at(i).path) {
                const UnsavedWorkMarker::Mark& earlier = batch.at(i).mark;
                UnsavedWorkMarker::Mark& later = batch[i + 1].mark;
                if (later.edits.session != 0 && earlier.work_id != 0 && later.edits.session == earlier.edits.session) {
                    later.edits.generation = std::min(later.edits.generation, earlier.edits.generation);
                }
                continue;
            }
            const Request& request = batch.at(i);
            UnsavedWorkMarker::Mark mark = request.mark;
            UnsavedWorkMarker::Mark there;
            if (mark.edits.session != 0 && UnsavedWorkMarker::ReadMark(request.path, &there) &&
                there.edits.session == mark.edits.session) {
                // Named again (the work got its row, a save left edits
                // unsaved): the first unsaved edit stays the one marked.
                mark.edits.generation = std::min(mark.edits.generation, there.edits.generation);
            }
            UnsavedWorkMarker::Write(request.path, mark, request.marked_at);
            if (request.mark.work_id == 0) {
                // The removal lasts too.
                media::FileSync::syncFolderOf(QFile::encodeName(request.path).toStdString());
            }
        }
    }

    QMutex mutex_;
    QWaitCondition idle_;
    QList<Request> waiting_;
    bool runner_started_ = false;  // a job of the pool is queued or running
    bool applying_ = false;        // a thread is writing the marker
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
    Mark mark;
    mark.work_id = work_id;
    if (work_id != 0) {
        const UserWorkCenter* centre = UserWorkCenter::GetInstance();
        mark.edits = centre->GetEditStamp(work_id);
        mark.file = centre->GetWorkFilePath(work_id);
    }
    Follow(DefaultPath(), mark);
}

void UnsavedWorkMarker::Follow(const QString& path, int work_id) {
    Mark mark;
    mark.work_id = work_id;
    Follow(path, mark);
}

void UnsavedWorkMarker::Follow(const QString& path, const Mark& mark) {
    PendingRequests().Add({path, mark, FileClockNow()});
}

void UnsavedWorkMarker::SavingTo(const QString& path, const EditStamp& saved, const QString& file) {
    if (saved.session == 0) {
        return;
    }
    PendingRequests().InOrder([&] {
        Mark mark;
        if (ReadMark(path, &mark) && mark.edits.session == saved.session && mark.file != file) {
            mark.file = file;
            Write(path, mark, QFileInfo(path).fileTime(QFileDevice::FileModificationTime));
        }
    });
}

void UnsavedWorkMarker::Saved(const QString& path, const EditStamp& saved, const EditStamp& now) {
    if (saved.session == 0 || !saved.Covers(now)) {
        return;  // edits made since the copy was taken are not in the file
    }
    PendingRequests().InOrder([&] {
        Mark mark;
        if (ReadMark(path, &mark) && mark.edits.session == saved.session) {
            Remove(path);
            media::FileSync::syncFolderOf(QFile::encodeName(path).toStdString());
        }
    });
}

bool UnsavedWorkMarker::WaitForWrites(int msec) {
    return PendingRequests().Wait(msec);
}

bool UnsavedWorkMarker::Write(const QString& path, int work_id, const QDateTime& marked_at) {
    Mark mark;
    mark.work_id = work_id;
    return Write(path, mark, marked_at);
}

QByteArray UnsavedWorkMarker::Format(const Mark& mark) {
    QByteArray bytes = QByteArray(kKey) + QByteArray::number(mark.work_id) + '\n';
    if (mark.edits.session != 0) {
        bytes += QByteArray(kSessionKey) + QByteArray::number(mark.edits.session) + '\n';
        bytes += QByteArray(kGenerationKey) + QByteArray::number(mark.edits.generation) + '\n';
        bytes += QByteArray(kFileKey) + mark.file.toUtf8().toPercentEncoding() + '\n';
    }
    return bytes;
}

bool UnsavedWorkMarker::Write(const QString& path, const Mark& mark, const QDateTime& marked_at) {
    if (mark.work_id == 0) {
        Remove(path);
        return true;
    }
    const QByteArray bytes = Format(mark);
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
    Mark mark;
    return ParseMark(bytes, &mark) ? mark.work_id : 0;
}

bool UnsavedWorkMarker::ParseMark(const QByteArray& bytes, Mark* out) {
    if (bytes.size() > kMaxBytes || !bytes.endsWith('\n')) {
        return false;
    }
    // The first line alone (an older program's marker), or all four in
    // their order.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    if (lines.size() != 1 && lines.size() != 4) {
        return false;
    }
    const auto value = [&lines](int index, const char* key, QByteArray* text) {
        if (!lines.at(index).startsWith(key)) {
            return false;
        }
        *text = lines.at(index).mid(qstrlen(key));
        return true;
    };
    Mark mark;
    QByteArray text;
    bool ok = false;
    if (!value(0, kKey, &text) || !PlainNumber(text, true)) {
        return false;
    }
    mark.work_id = text.toInt(&ok);
    if (!ok || mark.work_id == 0) {
        return false;
    }
    if (lines.size() == 4) {
        if (!value(1, kSessionKey, &text) || !PlainNumber(text, false)) {
            return false;
        }
        mark.edits.session = text.toULongLong(&ok);
        if (!ok || mark.edits.session == 0 || !value(2, kGenerationKey, &text) || !PlainNumber(text, false)) {
            return false;
        }
        mark.edits.generation = text.toULongLong(&ok);
        if (!ok || !value(3, kFileKey, &text)) {
            return false;
        }
        mark.file = QString::fromUtf8(QByteArray::fromPercentEncoding(text));
    }
    *out = mark;
    return true;
}

bool UnsavedWorkMarker::ReadMark(const QString& path, Mark* out) {
    // Opened without blocking and read only when it is a regular file: a
    // FIFO put there would hold the start for ever.
    QByteArray bytes;
    if (FileUtils::ReadRegularFile(path, kMaxBytes, &bytes) != FileUtils::ReadResult::kRead) {
        return false;
    }
    return ParseMark(bytes, out);
}

int UnsavedWorkMarker::Read(const QString& path) {
    Mark mark;
    return ReadMark(path, &mark) ? mark.work_id : 0;
}

bool UnsavedWorkMarker::OffersBackup(const Mark& mark, const QString& backup_path, const QString& marker_path) {
    if (mark.edits.session == 0) {
        return HoldsEditsOf(backup_path, marker_path);  // an older program's marker
    }
    EditStamp backup;
    if (!ProjectFileManager::ReadEditStamp(backup_path, &backup) || backup.generation == 0 ||
        !backup.Covers(mark.edits)) {
        return false;  // not of these edits (an earlier run's, a copy taken before them), or none
    }
    // The file being the work's own, or the one a save was putting in place:
    // a save that landed holds every edit of the backup.
    EditStamp file;
    return mark.file.isEmpty() || !ProjectFileManager::ReadEditStamp(mark.file, &file) || !file.Covers(backup);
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
    Mark mark;
    int work_id = ReadMark(path, &mark) ? mark.work_id : 0;
    if (work_id == 0) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("unsaved work marker unreadable; removed"));
    } else if (!OffersBackup(mark, UserWorkCenter::GetAutoBackupPath(work_id), path)) {
        // A backup of an earlier run, one taken before the edits, one the
        // saved file holds already (a save that landed just before the
        // end), or none: restoring it would bring back nothing, or put an
        // older state over the saved file.
        qInfo().noquote() << APP_LOG_LINE(
            "LOG_CAT_WORK",
            QStringLiteral("the last run ended with unsaved edits of work %1, none of them backed up beyond its file")
                .arg(work_id));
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
