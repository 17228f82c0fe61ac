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
#include <QRandomGenerator>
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
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/works/NewWorkPreferences.h"
#include "models/works/UnsavedWorkKeeper.h"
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
    QThreadPool::globalInstance()->start(
        [this, slow = std::move(slow), done = std::move(done)] {
            Result result = slow();
            // Queued to this object: dropped with it if it is gone by then.
            QMetaObject::invokeMethod(
                this, [done, result] { done(result); }, Qt::QueuedConnection);
            jobs_.Finish();
        },
        0);
}

void UserWorkCenter::RunJob(std::function<void()> slow) {
    jobs_.Start();
    QThreadPool::globalInstance()->start(
        [this, slow = std::move(slow)] {
            slow();
            jobs_.Finish();
        },
        0);
}

void UserWorkCenter::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool UserWorkCenter::OnOwnThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        return true;
    }
    Post(call);
    return false;
}

bool UserWorkCenter::WaitForJobs(unsigned long msec) const {
    return jobs_.Wait(msec);
}

// ---- Life -------------------------------------------------------------------

UserWorkCenter* UserWorkCenter::GetInstance() {
    return ProcessSingleton<UserWorkCenter>::Get();
}

UserWorkCenter::UserWorkCenter() : UserWorkCenter(ModelProvider::GetInstance(), SingerCenter::GetInstance()) {}

UserWorkCenter::UserWorkCenter(ModelProvider* hub, SingerCenter* singers, UnsavedWorkKeeper* keeper)
    : hub_(hub), singers_(singers), keeper_(keeper ? keeper : UnsavedWorkKeeper::GetInstance()) {
    static const bool registered = (RegisterMetaTypes(), true);
    Q_UNUSED(registered);
    connect(hub_, &ModelProvider::SnRepGetUserWorksSuccessByDB, this, &UserWorkCenter::SlLoadUserWorkInfosSuccess);
    connect(hub_, &ModelProvider::SnRepInsertWorkInfoFailByDb, this, &UserWorkCenter::SlInsertWorkInfoFail);
    connect(hub_, &ModelProvider::SnRepInsertWorkInfoSuccessByDb, this, &UserWorkCenter::SlInsertWorkInfoSuccess);
    connect(this, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this, &UserWorkCenter::SlStartWorkAutoBackup);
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
}

void UserWorkCenter::SetAutoBackupInterval(int msec) {
    backup_interval_ms_ = std::max(1, msec);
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
            RecoverWork(work_id, request);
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

void UserWorkCenter::RecoverWork(int id, quint64 request) {
    const QString backup = GetAutoBackupPath(id);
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
            // What the listed file holds now, against the backup: a file saved
            // after the backup was taken holds its edits; a file saved since
            // by another session is not the one its edits were made on.
            const EditStamp in_backup = work->GetEditStamp();
            EditStamp in_file;
            const bool file_stamped = !entry_path.isEmpty() && ProjectFileManager::ReadEditStamp(entry_path, &in_file);
            if (file_stamped && in_file.Covers(in_backup)) {
                // A save that landed just before the end: opened as it is.
                if (std::shared_ptr<Work> saved = ParseWorkFile(entry_path)) {
                    LogWork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
                            QStringLiteral("%1 holds every edit of the backup; opened as it is").arg(entry_path));
                    return saved;
                }
            }
            if (open_requests_.load() != request) {
                // Given up (or overtaken) while the backup was read: the
                // listed file is not written.
                return nullptr;
            }
            QString reason;
            bool written = entry_path.isEmpty();
            if (file_stamped && !(in_file == work->GetBaseStamp()) && in_file.session != in_backup.session) {
                // Neither the state the backup's session started from nor
                // one of that session: the file was saved since, elsewhere.
                // It stays; the edits open without a file.
                reason = kFileSavedSince;
            } else if (!written) {
                written = ReplaceFile(entry_path, bytes, &reason);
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
            // open work does, until it is saved or its edits given up.
            const EditStamp restored = work->GetEditStamp();
            const bool file_holds = !work->GetProjectFilePath().isEmpty();
            // The restored work keeps its id, database or temporary.
            RegisterOpenWork(id, work, [this, id, restored, file_holds](const EditStamp& live) {
                keeper_->Restored(id, restored, live, file_holds);
            });
        });
}

void UserWorkCenter::RegisterOpenWork(int id, const std::shared_ptr<Work>& work,
                                      const std::function<void(const EditStamp&)>& opened) {
    // The piano roll lets go of the pattern it shows only now that another
    // work replaces the open one: an open that fails leaves it as it was.
    emit PianoModuleService::GetInstance()->SwitchPattern(nullptr, nullptr);
    // A new editing session: its saves and backups are told apart from those
    // of every other opening of the same file by the session, and from each
    // other by the edits counted.
    quint64 session = 0;
    while (session == 0) {
        session = QRandomGenerator::system()->generate64();
    }
    {
        QMutexLocker lock(&mutex_);
        work->SetWorkId(id);
        // The state it was loaded in is the state its file holds. A work
        // without a file keeps the one it was loaded with (none for a new
        // work; for one restored without its file, the state of the listed
        // file its edits started from, so that a later recovery still finds
        // that file its own). Kept here, not in the work: what the work holds
        // (and so its bytes) is not changed by being counted.
        EditState& state = edit_states_[work.get()];
        state.base = work->GetProjectFilePath().isEmpty() ? work->GetBaseStamp() : work->GetEditStamp();
        state.edits = {session, 0};
        open_works_.insert(id, work);
    }
    if (opened) {
        opened(EditStamp{session, 0});
    }
    SetCurrentWorkId(id);
    emit SnOpenWorkSuccessByWorkCenter(id, work, false);
}

void UserWorkCenter::CountEdit() {
    QMutexLocker lock(&mutex_);
    if (const std::shared_ptr<Work> work = open_works_.value(current_work_id_)) {
        auto state = edit_states_.find(work.get());
        if (state != edit_states_.end()) {
            ++state->edits.generation;
        }
    }
}

std::shared_ptr<Work> UserWorkCenter::StampedCopy(const std::shared_ptr<Work>& work) const {
    std::shared_ptr<Work> copy = CloneWork(work);
    QMutexLocker lock(&mutex_);
    const auto state = edit_states_.constFind(work.get());
    if (state != edit_states_.constEnd()) {
        copy->SetEditStamp(state->edits);
        copy->SetBaseStamp(state->base);
    }
    return copy;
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
        if (!open_works_.contains(id) && FindUserWorkInfo(id) < 0 && !pending.contains(id) &&
            !keeper_->IsOffered(id)) {
            return id;
        }
    }
}

// ---- Closing and backups --------------------------------------------------------

void UserWorkCenter::SlCloseWorkById(int id, bool is_remove) {
    if (const std::shared_ptr<QTimer> timer = backup_timers_.take(id)) {
        timer->stop();
    }
    std::shared_ptr<Work> closed;
    if (is_remove) {
        EditStamp live;
        {
            QMutexLocker lock(&mutex_);
            if (const std::shared_ptr<Work> open = open_works_.value(id)) {
                live = edit_states_.value(open.get()).edits;
            }
        }
        // Another work takes its place, which the editor allows only once
        // its save prompt was answered.
        keeper_->Closed(id, live);
        QMutexLocker lock(&mutex_);
        closed = open_works_.take(id);
        if (closed && !std::any_of(open_works_.cbegin(), open_works_.cend(),
                                   [&closed](const std::shared_ptr<Work>& open) { return open == closed; })) {
            edit_states_.remove(closed.get());
        }
    }
    // `closed` is released here, outside the lock.
}

void UserWorkCenter::SlStartWorkAutoBackup(int work_id, std::shared_ptr<vynoa::Work> work_ptr) {
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(backup_interval_ms_);
    timer->setSingleShot(false);
    // A timer stored earlier under the id is released: re-opening restarts.
    backup_timers_.insert(work_id, timer);
    auto writing = std::make_shared<std::atomic<bool>>(false);
    connect(timer.get(), &QTimer::timeout, this, [this, work_ptr, writing] { BackUp(work_ptr, writing); });
    timer->start();
}

void UserWorkCenter::BackUp(const std::shared_ptr<Work>& held, const std::shared_ptr<std::atomic<bool>>& writing) {
    std::shared_ptr<Work> work;
    {
        QMutexLocker lock(&mutex_);
        work = open_works_.value(held->GetWorkId());
    }
    if (!work) {
        return;  // closed meanwhile
    }
    const int id = work->GetWorkId();
    if (!MayBackUp(id, EditsOf(work))) {
        return;
    }
    if (writing->exchange(true)) {
        return;  // the previous backup of this work is still being written
    }
    // The copy is made here, on the UI thread, where nothing edits the work
    // meanwhile; the pool only writes it.
    std::shared_ptr<Work> copy = StampedCopy(work);
    const EditStamp stamp = copy->GetEditStamp();
    const QString file = work->GetProjectFilePath();
    const QString path = GetAutoBackupPath(id);
    RunJob([this, copy, path, writing, id, stamp, file]() mutable {
        if (ProjectFileManager().SaveProjectFile(copy, path)) {
            // Once it is on the disk.
            keeper_->BackedUp(id, stamp, file);
        } else {
            LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__, QStringLiteral("自动备份失败：") + path);
        }
        copy.reset();  // freed here, not on the UI thread
        writing->store(false);
    });
}

bool UserWorkCenter::MayBackUp(int id, const EditStamp& copy) const {
    if (keeper_->MayBackUp(id, copy)) {
        return true;
    }
    // Its file's state would go over edits nobody has saved or given up.
    LogWork(QtDebugMsg, APP_FUNCTION_NAME, __LINE__,
            QStringLiteral("backup of work %1 not written: its recovery is offered").arg(id));
    return false;
}

EditStamp UserWorkCenter::EditsOf(const std::shared_ptr<Work>& work) const {
    QMutexLocker lock(&mutex_);
    return edit_states_.value(work.get()).edits;
}

bool UserWorkCenter::BackUpCurrentWorkNow(int wait_ms) {
    QElapsedTimer clock;
    clock.start();
    int id = -1;
    std::shared_ptr<Work> work;
    {
        QMutexLocker lock(&mutex_);
        id = current_work_id_;
        work = open_works_.value(id);
    }
    if (!work) {
        return false;
    }
    if (const std::shared_ptr<QTimer> timer = backup_timers_.value(id)) {
        timer->stop();
    }
    const QString path = GetAutoBackupPath(id);
    if (!MayBackUp(id, EditsOf(work))) {
        LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                QStringLiteral("自动备份失败：") + path + QStringLiteral(" (its recovery is still offered)"));
        return false;
    }
    if (!jobs_.Wait(static_cast<unsigned long>(std::max(0, wait_ms)))) {
        LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__,
                QStringLiteral("自动备份失败：") + path + QStringLiteral(" (earlier jobs still running)"));
        return false;
    }
    std::shared_ptr<Work> copy = StampedCopy(work);
    const EditStamp stamp = copy->GetEditStamp();
    const QString file = work->GetProjectFilePath();
    auto written = std::make_shared<std::atomic<bool>>(false);
    RunJob([this, copy, path, written, id, stamp, file]() mutable {
        if (ProjectFileManager().SaveProjectFile(copy, path)) {
            keeper_->BackedUp(id, stamp, file);
            written->store(true);
        }
        copy.reset();
    });
    const qint64 left = std::max<qint64>(0, wait_ms - clock.elapsed());
    if (!jobs_.Wait(static_cast<unsigned long>(left)) || !written->load()) {
        LogWork(QtWarningMsg, APP_FUNCTION_NAME, __LINE__, QStringLiteral("自动备份失败：") + path);
        return false;
    }
    LogWork(QtInfoMsg, APP_FUNCTION_NAME, __LINE__, QStringLiteral("backup written: ") + path);
    return true;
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
    std::shared_ptr<Work> copy = StampedCopy(work);
    const EditStamp saved_state = copy->GetEditStamp();
    // The job's answer: empty when saved, else what the user is told.
    RunJob<QString>(
        [this, copy, work_id, path, makes_work_file]() mutable {
            const EditStamp saved_stamp = copy->GetEditStamp();
            if (makes_work_file) {
                // A kill from here on finds the marker and the offer naming
                // this file, and the next start compares the backup with what
                // the file holds then.
                keeper_->SavingTo(work_id, saved_stamp, path);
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
                keeper_->Saved(work_id, saved_stamp, path);
            }
            return QString();
        },
        [this, work, path, is_save_as, makes_work_file, saved_state](const QString& failure) {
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
                QMutexLocker lock(&mutex_);
                work->SetProjectFilePath(path);
                const auto state = edit_states_.find(work.get());
                if (state != edit_states_.end()) {
                    state->base = saved_state;
                }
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
        {
            QMutexLocker lock(&mutex_);
            work = open_works_.take(insert.temp_id);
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
            if (const std::shared_ptr<QTimer> timer = backup_timers_.take(insert.temp_id)) {
                backup_timers_.insert(new_id, timer);
            }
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
    QMutexLocker lock(&mutex_);
    const auto work = open_works_.value(work_id);
    return work ? edit_states_.value(work.get()).edits : EditStamp();
}

}  // namespace vynoa
