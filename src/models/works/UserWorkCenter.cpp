#include "models/works/UserWorkCenter.h"

#include <glog/logging.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <climits>
#include <limits>

#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "models/diagnostics/CrashHandler.h"
#include "models/log/AppLogLine.h"
#include "models/module/PianoModuleService.h"
#include "models/module/ThreadHandOff.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/works/NewWorkPreferences.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/WorkBackups.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"
#include "works/project/WorksParseError.h"

namespace vynoa {
namespace {

constexpr int kNewWorkDuration = 115200;  // 60 bars of 4/4
constexpr int kNewWorkLoopEnd = 7680;     // 4 bars of 4/4
constexpr int kNewPatternTicks = 21120;   // 11 bars of 4/4

const QString kOpenFailed = QStringLiteral("打开工程失败，请重试：");
const QString kTemplateFailed = QStringLiteral("打开模版工程失败，请重试：");
const QString kNoProject = QStringLiteral("工程不存在：");
const QString kRecoverFailed = QStringLiteral("恢复工程失败：");
const QString kRecoverNotWritten = QStringLiteral("无法写回工程文件：");
const QString kRecoveredUnsaved = QStringLiteral("，已作为未保存的工程打开，请另存为~");
const QString kFileSavedSince = QStringLiteral("工程文件在备份之后已另行保存");
const QString kInsertRefused = QStringLiteral("保存工程失败");
const QString kNoWorkOrPath = QStringLiteral("工程不存在或保存路径为空~");
const QString kPathTaken = QStringLiteral("该路径不为空或已存在工程文件，请重新选取~");
const QString kSaveFailed = QStringLiteral("保存失败，请重试~");
const QString kPastLimits = QStringLiteral("无法保存：");

void RegisterMetaTypes() {
    qRegisterMetaType<std::shared_ptr<Work>>("std::shared_ptr<vynoa::Work>");
    qRegisterMetaType<UserWorkCenter::WorkOpenType>("vynoa::UserWorkCenter::WorkOpenType");
}

// Reads a whole project file, or fails (not a regular file, too large,
// unreadable).
bool ReadProjectBytes(const QString& path, QByteArray* out) {
    // The careful reader: a FIFO swapped in would hold the thread for ever.
    return FileUtils::ReadRegularFile(path, WorkLimits::kMaxFileBytes, out) == FileUtils::ReadResult::kRead;
}

// Replaces `target` with `bytes`: written completely to a temporary file
// beside it, which is then renamed over it. Any failure leaves `target` as
// it was; `reason` receives what went wrong, for the user.
bool ReplaceFile(const QString& target, const QByteArray& bytes, QString* reason) {
    return AtomicFileWriter::WriteWhole(target, bytes, reason);
}

void LogWork(QtMsgType level, std::string_view method, int line, const QString& text) {
    const QString message = AppLogLine("LOG_CAT_WORK", method, line, text);
    if (level == QtWarningMsg) {
        qWarning().noquote() << message;
    } else {
        qDebug().noquote() << message;
    }
}

}  // namespace

// ---- Jobs -------------------------------------------------------------------

void UserWorkCenter::JobCounter::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++running_;
}

void UserWorkCenter::JobCounter::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) {
        idle_.notify_all();
    }
}

bool UserWorkCenter::JobCounter::Wait(unsigned long msec) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(msec), [this] { return running_ == 0; });
}

template <class Result>
void UserWorkCenter::RunJob(std::function<Result()> slow, std::function<void(Result)> done) {
    jobs_.Start();
    ThreadHandOff::Start(
        QThreadPool::globalInstance(),
        [this, slow = std::move(slow), done = std::move(done)] {
            Result result = slow();
            // Queued to this object: dropped with it if it is gone by then.
            ThreadHandOff::Post(this, [done, result] { done(result); });
            jobs_.Finish();
        },
        0);
}

void UserWorkCenter::RunJob(std::function<void()> slow) {
    jobs_.Start();
    ThreadHandOff::Start(
        QThreadPool::globalInstance(),
        [this, slow = std::move(slow)] {
            slow();
            jobs_.Finish();
        },
        0);
}

void UserWorkCenter::Post(std::function<void()> call) {
    ThreadHandOff::Post(this, std::move(call));
}

bool UserWorkCenter::OnOwnThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        return true;
    }
    Post(call);
    return false;
}

bool UserWorkCenter::WaitForJobs(unsigned long msec) const {
    QElapsedTimer clock;
    clock.start();
    if (!jobs_.Wait(msec)) {
        return false;
    }
    if (msec == ULONG_MAX) {
        return backups_->WaitForWrites(ULONG_MAX);
    }
    const qint64 left = std::max<qint64>(0, qint64(msec) - clock.elapsed());
    return backups_->WaitForWrites(static_cast<unsigned long>(left));
}

// ---- Life -------------------------------------------------------------------

UserWorkCenter* UserWorkCenter::GetInstance() {
    return ProcessSingleton<UserWorkCenter>::Get();
}

UserWorkCenter::UserWorkCenter() : UserWorkCenter(ModelProvider::GetInstance(), SingerCenter::GetInstance()) {}

UserWorkCenter::UserWorkCenter(ModelProvider* hub, SingerCenter* singers, UnsavedWorkKeeper* keeper)
    : hub_(hub), singers_(singers), keeper_(keeper ? keeper : UnsavedWorkKeeper::GetInstance()),
      backups_(new WorkBackups(keeper_, this)) {
    static const bool registered = (RegisterMetaTypes(), true);
    Q_UNUSED(registered);
    connect(hub_, &ModelProvider::SnRepGetUserWorksSuccessByDB, this, &UserWorkCenter::SlLoadUserWorkInfosSuccess);
    connect(hub_, &ModelProvider::SnRepInsertWorkInfoFailByDb, this, &UserWorkCenter::SlInsertWorkInfoFail);
    connect(hub_, &ModelProvider::SnRepInsertWorkInfoSuccessByDb, this, &UserWorkCenter::SlInsertWorkInfoSuccess);
    connect(this, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this,
            [this](int work_id, const std::shared_ptr<Work>& work) {
                Q_UNUSED(work_id);
                quint64 session = 0;
                {
                    QMutexLocker lock(&mutex_);
                    session = SessionOf(work);
                }
                // Re-opening restarts its timer.
                backups_->Start(work, session);
            });
    connect(this, &UserWorkCenter::SnRemoveWorkAutoBackupByWorkCenter, this, &UserWorkCenter::SlCloseWorkById);
    // Every move of the undo stack (a new step, a merge into the last one, an
    // undo, a redo) changes the current work.
    connect(UndoModuleService::GetInstance(), &UndoModuleService::OccursChanged, this, &UserWorkCenter::CountEdit);
}

UserWorkCenter::~UserWorkCenter() {
    QList<int> ids;
    {
        QMutexLocker lock(&mutex_);
        ids = open_works_.keys();
    }
    for (int id : ids) {
        SlCloseWorkById(id, false);
    }
    // Jobs hold `this`; their queued results die with the object.
    jobs_.Wait(ULONG_MAX);
    backups_->WaitForWrites(ULONG_MAX);
}

void UserWorkCenter::SetAutoBackupInterval(int msec) {
    backups_->SetInterval(msec);
}

// ---- Opening ------------------------------------------------------------------

void UserWorkCenter::OpenWork(WorkOpenType type, int work_id, QString path) {
    if (!OnOwnThread([=] { OpenWork(type, work_id, path); })) {
        return;
    }
    LogWork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
            QStringLiteral("%1，%2，%3").arg(static_cast<int>(type)).arg(work_id).arg(path));
    const quint64 request = ++open_requests_;
    // Into the program's log file: which open ends as the open work.
    LOG(INFO) << "[LOG_CAT_WORK] open " << request << ": kind " << static_cast<int>(type) << ", id " << work_id
              << ", [" << path.toStdString() << "]";
    // Decided on the next turn of the event loop: the outcome never arrives
    // inside this call.
    Post([this, type, work_id, path, request] { Dispatch(type, work_id, path, request); });
}

void UserWorkCenter::Dispatch(int type, int work_id, const QString& path, quint64 request) {
    if (Overtaken(request, path)) {
        return;
    }
    switch (type) {
        case USER_WORK:
            OpenUserWork(work_id, path, request);
            break;
        case TEMPLATE_WORK:
            OpenTemplateWork(path, request);
            break;
        case FILE_WORK:
            OpenWorkFile(path, request);
            break;
        case RECOVER_WORK:
            RecoverWork(work_id, path, request);
            break;
        case NEW_WORK:
        default:
            CreateNewWork(request);
            break;
    }
}

void UserWorkCenter::AbandonOpen() {
    if (!OnOwnThread([this] { AbandonOpen(); })) {
        return;
    }
    // A number no open has: the one in flight is overtaken by it, and each
    // of its later steps drops it.
    LOG(INFO) << "[LOG_CAT_WORK] open " << open_requests_.load() << " abandoned by the user";
    ++open_requests_;
}

bool UserWorkCenter::Overtaken(quint64 request, const QString& what) const {
    if (request == open_requests_.load()) {
        return false;
    }
    // Opens run side by side (a file on the pool, a new row from the
    // database): without this, the one that ends last would stay open,
    // whichever the user asked for last.
    LOG(INFO) << "[LOG_CAT_WORK] open " << request << " [" << what.toStdString() << "] overtaken by open "
              << open_requests_.load() << ": dropped";
    return true;
}

std::shared_ptr<Work> UserWorkCenter::ParseWorkFile(const QString& path) {
    WorksParseError error(WorksParseError::kNoError);
    std::shared_ptr<Work> work = ProjectFileManager().LoadProjectFile(path, &error);
    if (error.GetCode() != WorksParseError::kNoError) {
        LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                QStringLiteral("打开工程失败：") + error.WorksParseErrorText());
        return nullptr;
    }
    return work;
}

void UserWorkCenter::CreateNewWork(quint64 request) {
    RunJob<std::shared_ptr<Work>>([this] { return CreateDefaultWork(); },
                                  [this, request](std::shared_ptr<Work> work) {
                                      if (!Overtaken(request, QString())) {
                                          RegisterOpenWork(NewTempId(), work);
                                      }
                                  });
}

std::shared_ptr<Work> UserWorkCenter::CreateDefaultWork() const {
    auto work = std::make_shared<Work>();
    // A preference the loader would refuse gives the default instead, so
    // that every new work can be saved and opened again.
    const NewWorkPreferences preferences = NewWorkPreferences::Read(hub_);
    work->AddTempo(0, static_cast<float>(preferences.bpm));
    work->AddTone(0, preferences.tone);
    work->AddBeat(0, preferences.beat_x, preferences.beat_y);
    work->SetDuration(kNewWorkDuration);
    work->GetMaster().SetVolume(1.0f);
    work->SetLoopStart(0);
    work->SetLoopEnd(kNewWorkLoopEnd);

    const QString color = TrackColorPalette::Instance()->GetNextColor(-1);
    auto track = std::make_shared<SingTrack>(color, SingerCenter::kDefaultSingerId);
    if (const auto singer = singers_->GetSingerById(SingerCenter::kDefaultSingerId)) {
        track->SetName(singer->GetName());
    }
    track->AddPattern(std::make_shared<SingPattern>(0, kNewPatternTicks));
    work->AddTrack(track);
    return work;
}

void UserWorkCenter::OpenUserWork(int id, const QString& path, quint64 request) {
    std::shared_ptr<Work> open;
    std::shared_ptr<UserWorkInfo> entry;
    {
        QMutexLocker lock(&mutex_);
        open = open_works_.value(id);
        const int index = FindUserWorkInfo(id);
        if (index >= 0) {
            entry = works_list_.at(index);
        }
    }
    if (open) {
        // Already in memory: nothing is read, its backup timer restarts.
        if (id != GetCurrentWorkId()) {
            emit PianoModuleService::GetInstance()->SwitchPattern(nullptr, nullptr);
            SetCurrentWorkId(id);
        }
        emit SnOpenWorkSuccessByWorkCenter(id, open, true);
        return;
    }
    if (!entry) {
        emit SnOpenWorkFailByWorkCenter(path, kOpenFailed + path);
        return;
    }
    OpenListedFile(id, entry, request);
}

void UserWorkCenter::OpenListedFile(int id, const std::shared_ptr<UserWorkInfo>& entry, quint64 request) {
    const QString path = entry->GetPath();
    RunJob<std::shared_ptr<Work>>([path] { return ParseWorkFile(path); },
                                  [this, id, entry, path, request](std::shared_ptr<Work> work) {
                                      if (Overtaken(request, path)) {
                                          return;
                                      }
                                      if (!work) {
                                          emit SnOpenWorkFailByWorkCenter(path, kOpenFailed + path);
                                          return;
                                      }
                                      // Opening moves the entry to the top of the list.
                                      RegisterOpenWork(id, work);
                                      UpdateWorkInfo(work, entry);
                                  });
}

void UserWorkCenter::OpenUnlistedFile(const QString& path, quint64 request) {
    // Loaded before it is listed: a file that does not open (not a project,
    // not a regular file, too large) gets no entry and no row.
    RunJob<std::shared_ptr<Work>>([path] { return ParseWorkFile(path); },
                                  [this, path, request](std::shared_ptr<Work> work) {
                                      if (Overtaken(request, path)) {
                                          return;
                                      }
                                      if (!work) {
                                          emit SnOpenWorkFailByWorkCenter(path, kOpenFailed + path);
                                          return;
                                      }
                                      // Opened once the database has given it a row.
                                      AddNewWorkInfo(-1, path, work, request);
                                  });
}

void UserWorkCenter::OpenTemplateWork(const QString& path, quint64 request) {
    RunJob<std::shared_ptr<Work>>(
        [path] {
            std::shared_ptr<Work> work = ParseWorkFile(path);
            if (!work) {
                return work;
            }
            // A new, unsaved work: its first save asks for a file name.
            work->SetProjectFilePath(QString());
            // The template's audio: one audio track per decodable file of the
            // "audio" folder beside it, by name.
            const QDir audio_dir(QFileInfo(path).dir().filePath(QStringLiteral("audio")));
            if (audio_dir.exists()) {
                const ProjectFileManager files;
                const QFileInfoList entries =
                    audio_dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
                for (const QFileInfo& entry : entries) {
                    files.BuildTemplateAudioTracks(work, entry.absoluteFilePath());
                }
            }
            return work;
        },
        [this, path, request](std::shared_ptr<Work> work) {
            if (Overtaken(request, path)) {
                return;
            }
            if (!work) {
                emit SnOpenWorkFailByWorkCenter(path, kTemplateFailed + path);
                return;
            }
            RegisterOpenWork(NewTempId(), work);
        });
}

void UserWorkCenter::OpenWorkFile(const QString& path, quint64 request) {
    RunJob<bool>([path] { return QFileInfo::exists(path); },
                 [this, path, request](bool exists) {
                     if (Overtaken(request, path)) {
                         return;
                     }
                     if (!exists) {
                         emit SnOpenWorkFailByWorkCenter(path, kNoProject + path);
                         return;
                     }
                     std::shared_ptr<UserWorkInfo> entry;
                     {
                         QMutexLocker lock(&mutex_);
                         for (const auto& info : std::as_const(works_list_)) {
                             if (info->GetPath() == path) {
                                 entry = info;
                                 break;
                             }
                         }
                     }
                     if (entry) {
                         OpenUserWork(entry->GetId(), entry->GetPath(), request);
                     } else if (path.endsWith(QStringLiteral(".vynp"))) {
                         // A legacy file always opens as a new, unsaved work.
                         OpenTemplateWork(path, request);
                     } else {
                         OpenUnlistedFile(path, request);
                     }
                 });
}

void UserWorkCenter::RecoverWork(int id, const QString& offered, quint64 request) {
    const QString backup = offered.isEmpty() ? keeper_->BackupPath(id) : offered;
    QString entry_path;
    {
        QMutexLocker lock(&mutex_);
        const int index = FindUserWorkInfo(id);
        if (index >= 0) {
            entry_path = works_list_.at(index)->GetPath();
        }
    }
    RunJob<std::shared_ptr<Work>>(
        [this, backup, entry_path, request]() -> std::shared_ptr<Work> {
            // The backup is loaded first; only a good backup replaces the
            // project file, and the file written is exactly what was loaded.
            QByteArray bytes;
            if (!ReadProjectBytes(backup, &bytes)) {
                return nullptr;
            }
            WorksParseError error(WorksParseError::kNoError);
            std::shared_ptr<Work> work = ProjectFileManager().LoadProjectData(bytes, backup, &error);
            if (!work || error.GetCode() != WorksParseError::kNoError) {
                LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                        QStringLiteral("打开工程失败：") + error.WorksParseErrorText());
                return nullptr;
            }
            // A listed work keeps its file; one never saved stays new.
            work->SetProjectFilePath(entry_path);
            // What the listed file holds now, against the backup.
            const EditStamp in_backup = work->GetEditStamp();
            EditStamp in_file;
            const bool file_stamped = !entry_path.isEmpty() && ProjectFileManager::ReadEditStamp(entry_path, &in_file);
            UnsavedWorkKeeper::RestoreStep step = UnsavedWorkKeeper::PlanRestore(
                in_backup, work->GetBaseStamp(), entry_path, file_stamped ? &in_file : nullptr);
            if (step == UnsavedWorkKeeper::RestoreStep::kOpenFile) {
                if (std::shared_ptr<Work> saved = ParseWorkFile(entry_path)) {
                    LogWork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
                            QStringLiteral("%1 holds every edit of the backup; opened as it is").arg(entry_path));
                    return saved;
                }
                // It holds them, but does not load: the backup goes over it.
                step = UnsavedWorkKeeper::RestoreStep::kWriteOverFile;
            }
            if (open_requests_.load() != request) {
                // Given up (or overtaken) while the backup was read: the
                // listed file is not written.
                return nullptr;
            }
            QString reason;
            bool written = false;
            switch (step) {
                case UnsavedWorkKeeper::RestoreStep::kWithoutFileNeverSaved:
                    written = true;  // nothing to write: it stays new
                    break;
                case UnsavedWorkKeeper::RestoreStep::kWithoutFileSavedSince:
                    // It stays; the edits open without a file.
                    reason = kFileSavedSince;
                    break;
                case UnsavedWorkKeeper::RestoreStep::kWriteOverFile:
                case UnsavedWorkKeeper::RestoreStep::kOpenFile:
                    written = ReplaceFile(entry_path, bytes, &reason);
                    break;
            }
            if (!written) {
                // The file cannot take the backup (a full disk, a read-only
                // medium, a folder without rights, a later save elsewhere):
                // the work opens without a file, as one never saved, and
                // tells why, so that the user saves it elsewhere.
                LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                        QStringLiteral("cannot replace %1 (%2): opened without a file").arg(entry_path, reason));
                work->SetProjectFilePath(QString());
                QString notice = AtomicFileWriter::WithReason(kRecoverNotWritten + entry_path, reason) + kRecoveredUnsaved;
                if (const QString loaded = work->TakeLoadNotice(); !loaded.isEmpty()) {
                    notice += QLatin1Char('\n') + loaded;
                }
                work->SetLoadNotice(notice);
            }
            return work;
        },
        [this, id, backup, request](std::shared_ptr<Work> work) {
            if (Overtaken(request, backup)) {
                // Still offered; what the recovery wrote holds the backup's
                // edits, and the next answer finds it so.
                return;
            }
            if (!work) {
                // Still offered: the backup still holds the edits.
                emit SnOpenWorkFailByWorkCenter(backup, kRecoverFailed + backup);
                return;
            }
            // With a file, the file holds the edits now; without one, the
            // open work does, until it is saved or its edits given up. The
            // restored work keeps its id, database or temporary.
            const Restore restored{backup, !work->GetProjectFilePath().isEmpty()};
            RegisterOpenWork(id, work, &restored);
        });
}

void UserWorkCenter::RegisterOpenWork(int id, const std::shared_ptr<Work>& work, const Restore* restored) {
    // The piano roll lets go of the pattern it shows only now that another
    // work replaces the open one: an open that fails leaves it as it was.
    emit PianoModuleService::GetInstance()->SwitchPattern(nullptr, nullptr);
    // The state it was loaded in is the state its file holds. A work without
    // a file keeps the one it was loaded with (none for a new work; for one
    // restored without its file, the state of the listed file its edits
    // started from, so that a later recovery still finds that file its own).
    // Kept by the keeper, not in the work: what the work holds (and so its
    // bytes) is not changed by being counted.
    const QString file = work->GetProjectFilePath();
    const EditStamp base = file.isEmpty() ? work->GetBaseStamp() : work->GetEditStamp();
    // A new editing session: its saves and backups are told apart from those
    // of every other opening of the same file by the session, and from each
    // other by the edits counted.
    const EditStamp session =
        restored ? keeper_->OpenRestored(id, base, file, restored->backup, work->GetEditStamp(), restored->file_holds)
                 : keeper_->Open(id, base, file);
    {
        QMutexLocker lock(&mutex_);
        work->SetWorkId(id);
        sessions_.insert(work.get(), session.session);
        open_works_.insert(id, work);
    }
    SetCurrentWorkId(id);
    emit SnOpenWorkSuccessByWorkCenter(id, work, false);
}

void UserWorkCenter::CountEdit() {
    quint64 session = 0;
    {
        QMutexLocker lock(&mutex_);
        session = SessionOf(open_works_.value(current_work_id_));
    }
    keeper_->Edited(session);
}

quint64 UserWorkCenter::SessionOf(const std::shared_ptr<Work>& work) const {
    return work ? sessions_.value(work.get()) : 0;
}

quint64 UserWorkCenter::SessionOfId(int work_id) const {
    QMutexLocker lock(&mutex_);
    return SessionOf(open_works_.value(work_id));
}

void UserWorkCenter::SetCurrentWorkId(int id) {
    int previous = -1;
    {
        // The new work is registered already: readers never see a current id
        // without its work while the previous one closes.
        QMutexLocker lock(&mutex_);
        previous = current_work_id_;
        current_work_id_ = id;
    }
    CrashHandler::SetCurrentWorkId(id);
    if (previous != -1 && previous != id) {
        emit SnRemoveWorkAutoBackupByWorkCenter(previous, true);
    }
}

int UserWorkCenter::NewTempId() const {
    QSet<int> pending;
    for (const auto& insert : pending_inserts_) {
        pending.insert(insert.temp_id);
    }
    QMutexLocker lock(&mutex_);
    for (;;) {
        // The first field of a random UUID as a signed 32-bit number, made
        // positive; 0 and INT_MIN (which has no positive counterpart) are
        // drawn again, as is any id already in use (an offered work's too:
        // its backup holds edits).
        const auto raw = static_cast<qint32>(QUuid::createUuid().data1);
        if (raw == 0 || raw == std::numeric_limits<qint32>::min()) {
            continue;
        }
        const int id = raw < 0 ? -raw : raw;
        // Nor one whose backup is on the disk: it may hold edits of a run
        // that ended uncleanly, which this work's backups would go over.
        if (!open_works_.contains(id) && FindUserWorkInfo(id) < 0 && !pending.contains(id) &&
            !keeper_->IsOffered(id) && !QFileInfo::exists(keeper_->BackupPath(id))) {
            return id;
        }
    }
}

// ---- Closing and backups --------------------------------------------------------

void UserWorkCenter::SlCloseWorkById(int id, bool is_remove) {
    const quint64 session = SessionOfId(id);
    backups_->Stop(session);
    std::shared_ptr<Work> closed;
    if (is_remove) {
        // Another work takes its place, which the editor allows only once
        // its save prompt was answered.
        keeper_->Close(session);
        QMutexLocker lock(&mutex_);
        closed = open_works_.take(id);
        if (closed && !std::any_of(open_works_.cbegin(), open_works_.cend(),
                                   [&closed](const std::shared_ptr<Work>& open) { return open == closed; })) {
            sessions_.remove(closed.get());
        }
    }
    // `closed` is released here, outside the lock.
}

bool UserWorkCenter::BackUpCurrentWorkNow(int wait_ms) {
    std::shared_ptr<Work> work;
    quint64 session = 0;
    {
        QMutexLocker lock(&mutex_);
        work = open_works_.value(current_work_id_);
        session = SessionOf(work);
    }
    if (!work) {
        return false;
    }
    return backups_->BackUpNow(work, session, wait_ms);
}

QString UserWorkCenter::GetAutoBackupPath(int work_id) {
    return QDir(FileUtils::GetAutoBackupDir()).filePath(QString::number(work_id) + QStringLiteral(".vynp3"));
}

bool UserWorkCenter::HasAutoBackup(int work_id) {
    return QFileInfo::exists(GetAutoBackupPath(work_id));
}

// ---- Saving -------------------------------------------------------------------

void UserWorkCenter::SaveWork(int work_id, QString path, bool is_save_as) {
    if (!OnOwnThread([=] { SaveWork(work_id, path, is_save_as); })) {
        return;
    }
    std::shared_ptr<Work> work;
    bool path_taken = false;
    {
        QMutexLocker lock(&mutex_);
        work = open_works_.value(work_id);
        path_taken = IsPathInWorkList(path);
    }
    if (!work || path.isEmpty()) {
        Post([this, path, is_save_as] { emit SnSaveWork2FileFailByWorkCenter(path, kNoWorkOrPath, is_save_as); });
        return;
    }
    const bool had_path = !work->GetProjectFilePath().isEmpty();
    // A first save and every save as must target a path no work of the list
    // has; saving a work to its own file is not checked.
    if (!(!is_save_as && had_path) && path_taken) {
        Post([this, path, is_save_as] { emit SnSaveWork2FileFailByWorkCenter(path, kPathTaken, is_save_as); });
        return;
    }
    // Decided now, as the editor decides whether the save clears its edits.
    const bool makes_work_file = SaveMakesWorkFile(work_id, is_save_as);
    std::shared_ptr<Work> copy = backups_->StampedCopy(work, SessionOfId(work_id));
    // The job's answer: empty when saved, else what the user is told.
    RunJob<QString>(
        [this, copy, path, makes_work_file]() mutable {
            const EditStamp saved_stamp = copy->GetEditStamp();
            if (makes_work_file) {
                // A kill from here on finds the marker and the offer naming
                // this file, and the next start compares the backup with what
                // the file holds then.
                keeper_->SavingTo(saved_stamp, path);
            }
            WorkLimits::Breach breach = WorkLimits::Breach::kNone;
            QString reason;
            const bool saved = ProjectFileManager().SaveProjectFile(copy, path, &breach, &reason);
            copy.reset();
            if (breach != WorkLimits::Breach::kNone) {
                return kPastLimits + WorkLimits::Text(breach);
            }
            if (!saved) {
                return AtomicFileWriter::WithReason(kSaveFailed, reason);
            }
            if (makes_work_file) {
                // The file is in place and its folder synced: in this same
                // job the marker names only edits made since the copy, and
                // an offer the save holds goes.
                keeper_->Saved(saved_stamp, path);
            }
            return QString();
        },
        [this, work, path, is_save_as, makes_work_file](const QString& failure) {
            if (!failure.isEmpty()) {
                emit SnSaveWork2FileFailByWorkCenter(path, failure, is_save_as);
                return;
            }
            if (!makes_work_file) {
                // A copy elsewhere: the work keeps its path and its entry.
                emit SnSaveWork2FileSuccessByWorkCenter(true);
                return;
            }
            // A save, or a save as of a work without a file of its own: the
            // new file is the work's file from now on.
            // Decided now, not when the save was asked for: of two saves of a
            // new work in a row, only the first asks for a row.
            const bool first_save = work->GetProjectFilePath().isEmpty();
            {
                // The keeper took the saved state as the one its file holds
                // once the file was in place.
                QMutexLocker lock(&mutex_);
                work->SetProjectFilePath(path);
            }
            if (first_save) {
                AddNewWorkInfo(work->GetWorkId(), path);
            } else {
                std::shared_ptr<UserWorkInfo> entry;
                {
                    QMutexLocker lock(&mutex_);
                    const int index = FindUserWorkInfo(work->GetWorkId());
                    if (index >= 0) {
                        entry = works_list_.at(index);
                    }
                }
                if (entry) {
                    UpdateWorkInfo(work, entry);
                }
            }
            emit SnSaveWork2FileSuccessByWorkCenter(is_save_as);
        });
}

// ---- The works list -------------------------------------------------------------

void UserWorkCenter::AddNewWorkInfo(int work_temp_id, const QString& path, const std::shared_ptr<Work>& loaded,
                                    quint64 open_request) {
    auto entry = std::make_shared<UserWorkInfo>();
    entry->SetId(-1);
    entry->SetDuration(0);
    entry->SetPath(path);
    entry->SetModifyTime(QDateTime::currentDateTime());
    {
        QMutexLocker lock(&mutex_);
        works_list_.append(entry);
    }
    // The database writes the new id into the record it is given, on its own
    // thread: it gets a copy, and the reply's id is put into the entry here.
    auto sent = std::make_shared<UserWorkInfo>(*entry);
    pending_inserts_.append({work_temp_id, sent, entry, loaded, open_request});
    emit hub_->SnReqInsertWorkInfoByDB(work_temp_id, sent);
}

bool UserWorkCenter::TakePendingInsert(const std::shared_ptr<UserWorkInfo>& sent, int work_temp_id,
                                       PendingInsert* out) {
    auto found = std::find_if(pending_inserts_.begin(), pending_inserts_.end(),
                              [&](const PendingInsert& insert) { return insert.sent == sent; });
    if (found == pending_inserts_.end() && work_temp_id != -1) {
        found = std::find_if(pending_inserts_.begin(), pending_inserts_.end(),
                             [&](const PendingInsert& insert) { return insert.temp_id == work_temp_id; });
    }
    if (found == pending_inserts_.end()) {
        return false;
    }
    *out = *found;
    pending_inserts_.erase(found);
    return true;
}

void UserWorkCenter::SlInsertWorkInfoSuccess(int new_id, int work_temp_id,
                                             std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr) {
    PendingInsert insert;
    if (!TakePendingInsert(work_info_ptr, work_temp_id, &insert)) {
        return;  // not a request of this centre
    }
    {
        QMutexLocker lock(&mutex_);
        insert.entry->SetId(new_id);
    }
    if (insert.temp_id != -1) {
        // First save: the work moves from its temporary id to its row's id,
        // with its backup timer; from now on its backup is the file of the
        // new id, and the file of the temporary id stays on disk.
        std::shared_ptr<Work> work;
        quint64 session = 0;
        {
            QMutexLocker lock(&mutex_);
            work = open_works_.take(insert.temp_id);
            session = SessionOf(work);
            if (work) {
                work->SetWorkId(new_id);
                open_works_.insert(new_id, work);
                if (current_work_id_ == insert.temp_id) {
                    current_work_id_ = new_id;
                    CrashHandler::SetCurrentWorkId(new_id);
                }
            }
        }
        if (work) {
            // Its backups go to the file of the new id.
            keeper_->Renumbered(session, new_id);
            UpdateWorkInfo(work, insert.entry);
        } else {
            LogWork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
                    QStringLiteral("work %1 closed before its row %2 arrived").arg(insert.temp_id).arg(new_id));
        }
        // The saved work is a list entry now, whether or not it is still open.
        emit SnAddNewWorkInfoByWorkCenter(new_id, insert.entry);
        return;
    }
    // A project file opened by path, loaded before it was listed: now it has
    // its row, it becomes the open work (unless a later open overtook it:
    // it stays listed).
    UpdateWorkInfo(insert.loaded, insert.entry);
    if (!Overtaken(insert.open_request, insert.entry->GetPath())) {
        RegisterOpenWork(new_id, insert.loaded);
    }
    emit SnAddNewWorkInfoByWorkCenter(new_id, insert.entry);
}

void UserWorkCenter::SlInsertWorkInfoFail(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr) {
    PendingInsert insert;
    if (!TakePendingInsert(work_info_ptr, work_temp_id, &insert)) {
        return;
    }
    {
        // Left in the list, an entry without a row would register a work
        // under -1, the "no work" id, when opened.
        QMutexLocker lock(&mutex_);
        works_list_.removeOne(insert.entry);
    }
    if (insert.loaded && Overtaken(insert.open_request, insert.entry->GetPath())) {
        return;
    }
    emit SnOpenWorkFailByWorkCenter(QString(), kInsertRefused);
}

void UserWorkCenter::UpdateWorkInfo(const std::shared_ptr<Work>& work, const std::shared_ptr<UserWorkInfo>& entry) {
    const double seconds = work->TickToTime(work->GetDuration());
    const int duration = seconds > 0.0 && seconds < double(INT_MAX) ? static_cast<int>(seconds) : 0;
    const QStringList names = UpdateWorkInfoSingers(work);
    std::shared_ptr<UserWorkInfo> sent;
    {
        QMutexLocker lock(&mutex_);
        entry->SetDuration(duration);
        entry->SetSingers(names);
        entry->SetModifyTime(QDateTime::currentDateTime());
        SortUserWorkInfos();
        sent = std::make_shared<UserWorkInfo>(*entry);
    }
    emit hub_->SnReqUpdateUserWorkInfoByDB(sent);
    emit SnWorkModifyTimeChanged();
}

QStringList UserWorkCenter::UpdateWorkInfoSingers(const std::shared_ptr<Work>& work) const {
    // The names of the singers of the singing tracks, in track order, each
    // once; singers the catalogue does not hold are skipped.
    QStringList names;
    for (const auto& track : work->GetSingTracks()) {
        const auto singer = singers_->GetSingerById(static_cast<const SingTrack&>(*track).GetAiSingerId());
        if (singer && !names.contains(singer->GetName())) {
            names << singer->GetName();
        }
    }
    return names;
}

void UserWorkCenter::SlLoadUserWorkInfosSuccess(QList<std::shared_ptr<vynoa::UserWorkInfo>> user_work_info_list) {
    QList<std::shared_ptr<UserWorkInfo>> list = user_work_info_list;
    {
        QMutexLocker lock(&mutex_);
        // An entry still waiting for its row is not in the answer (the list
        // request went out first): it stays.
        for (const auto& insert : std::as_const(pending_inserts_)) {
            const bool answered = std::any_of(list.cbegin(), list.cend(), [&](const auto& info) {
                return info->GetPath() == insert.entry->GetPath();
            });
            if (!answered && works_list_.contains(insert.entry)) {
                list.append(insert.entry);
            }
        }
        works_list_ = list;
    }
    emit SnLoadUserWorkInfosSuccessByWorkCenter(list);
}

void UserWorkCenter::LoadUserWorkInfos() {
    if (!OnOwnThread([this] { LoadUserWorkInfos(); })) {
        return;
    }
    QList<std::shared_ptr<UserWorkInfo>> list;
    {
        QMutexLocker lock(&mutex_);
        list = works_list_;
    }
    if (!list.isEmpty()) {
        emit SnLoadUserWorkInfosSuccessByWorkCenter(list);
        return;
    }
    emit hub_->SnReqGetUserWorkInfoListByDB();
}

std::shared_ptr<UserWorkInfo> UserWorkCenter::GetUserWorkInfo(int id) const {
    QMutexLocker lock(&mutex_);
    const int index = FindUserWorkInfo(id);
    return index >= 0 ? works_list_.at(index) : nullptr;
}

QList<std::shared_ptr<UserWorkInfo>> UserWorkCenter::GetUserWorkInfos() const {
    QList<std::shared_ptr<UserWorkInfo>> listed;
    QMutexLocker lock(&mutex_);
    for (const auto& info : std::as_const(works_list_)) {
        if (info->GetId() != -1) {
            listed.append(info);
        }
    }
    return listed;
}

void UserWorkCenter::DeleteUserWorkInfos(QList<int> ids) {
    if (!OnOwnThread([=] { DeleteUserWorkInfos(ids); })) {
        return;
    }
    QList<std::shared_ptr<UserWorkInfo>> removed;
    {
        QMutexLocker lock(&mutex_);
        for (int id : std::as_const(ids)) {
            const int index = FindUserWorkInfo(id);
            if (index >= 0) {
                removed.append(works_list_.takeAt(index));
            }
        }
    }
    emit hub_->SnReqDeleteUserWorkInfoListByDB(ids);
}

void UserWorkCenter::UpdateWorkPath(int id, QString new_path, QStringList moved_in) {
    if (!OnOwnThread([=] { UpdateWorkPath(id, new_path, moved_in); })) {
        return;
    }
    {
        QMutexLocker lock(&mutex_);
        const int index = FindUserWorkInfo(id);
        if (index < 0) {
            return;
        }
        works_list_.at(index)->SetPath(new_path);
    }
    if (moved_in.isEmpty()) {
        emit hub_->SnReqUpdateUserWorkInfoPathByDB(id, new_path);
        return;
    }
    moved_in.removeDuplicates();
    RunJob([this, id, new_path, moved_in] {
        for (const QString& folder : moved_in) {
            if (const int error = AtomicFileWriter::SyncFolder(folder)) {
                LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                        QStringLiteral("folder %1 not synced after a move to %2: %3")
                            .arg(folder, new_path, AtomicFileWriter::ReasonText(error)));
            }
        }
        // Told from here: the database thread takes it in turn, also when
        // this object's thread is ending. Checked and sent under the lock,
        // so that of two moves synced on two threads the later path is the
        // one sent last.
        QMutexLocker lock(&mutex_);
        const int index = FindUserWorkInfo(id);
        if (index >= 0 && works_list_.at(index)->GetPath() == new_path) {
            emit hub_->SnReqUpdateUserWorkInfoPathByDB(id, new_path);
        }
    });
}

int UserWorkCenter::FindUserWorkInfo(int id) const {
    for (int i = 0; i < works_list_.size(); ++i) {
        if (works_list_.at(i)->GetId() == id) {
            return i;
        }
    }
    return -1;
}

bool UserWorkCenter::IsPathInWorkList(const QString& path) const {
    return std::any_of(works_list_.cbegin(), works_list_.cend(),
                       [&](const std::shared_ptr<UserWorkInfo>& info) { return info->GetPath() == path; });
}

void UserWorkCenter::SortUserWorkInfos() {
    std::stable_sort(works_list_.begin(), works_list_.end(),
                     [](const std::shared_ptr<UserWorkInfo>& a, const std::shared_ptr<UserWorkInfo>& b) {
                         return a->GetModifyTime() > b->GetModifyTime();
                     });
}

// ---- Getters (any thread) --------------------------------------------------------

std::shared_ptr<Work> UserWorkCenter::GetCurrentWork() const {
    QMutexLocker lock(&mutex_);
    return open_works_.value(current_work_id_);
}

int UserWorkCenter::GetCurrentWorkId() const {
    QMutexLocker lock(&mutex_);
    return current_work_id_;
}

QString UserWorkCenter::GetWorkFilePath(int work_id) const {
    QMutexLocker lock(&mutex_);
    const auto work = open_works_.value(work_id);
    return work ? work->GetProjectFilePath() : QString();
}

bool UserWorkCenter::IsNewWork(int work_id) const {
    QMutexLocker lock(&mutex_);
    const auto work = open_works_.value(work_id);
    return work && work->GetProjectFilePath().isEmpty();
}

bool UserWorkCenter::SaveMakesWorkFile(int work_id, bool is_save_as) const {
    return !is_save_as || IsNewWork(work_id);
}

EditStamp UserWorkCenter::GetEditStamp(int work_id) const {
    return keeper_->Edits(SessionOfId(work_id));
}

QString UserWorkCenter::GetBackupPath(int work_id) const {
    const quint64 session = SessionOfId(work_id);
    return session == 0 ? QString() : keeper_->BackupPathOf(session);
}

}  // namespace vynoa
