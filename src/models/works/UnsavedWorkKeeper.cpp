#include "models/works/UnsavedWorkKeeper.h"

#include <glog/logging.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/FileUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "works/project/ProjectFileManager.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {
namespace {

const QString kMarkerName = QStringLiteral("unsaved_work.marker");
const QString kOffersName = QStringLiteral("unsaved_work.offers");
const QString kSetAsideInfix = QStringLiteral(".unread-");
// Set-aside files a start looks at, at the most (each start adds one at most).
constexpr int kMaxSetAside = 32;

// Now, by the clock that stamps files (the coarse one): a file written
// after this call never has an earlier modification time.
QDateTime FileClockNow() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    constexpr qint64 kNanosecondsPerMillisecond = 1000000;
    return QDateTime::fromMSecsSinceEpoch(qint64(now.tv_sec) * 1000 + now.tv_nsec / kNanosecondsPerMillisecond);
}

void Log(const QString& text) {
    qInfo().noquote() << APP_LOG_LINE("LOG_CAT_WORK", text);
}

// Also into the program's log file: what a start passed by is read there
// after the run.
void Warn(const QString& text) {
    qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", text);
    LOG(WARNING) << "[LOG_CAT_WORK] " << text.toStdString();
}

bool SameMark(const UnsavedWorkMarker::Mark& a, const UnsavedWorkMarker::Mark& b) {
    return a.work_id == b.work_id && a.edits == b.edits && a.file == b.file && a.branch == b.branch;
}

bool HasEntry(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// By the text of the paths, as the works list compares them: asked on the UI
// thread, where a look at a folder that does not answer (a network folder)
// would hold the window.
bool SamePath(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// What a backup is now.
enum class BackupFound { kRead, kMissing, kUnreadable, kDamaged };

BackupFound ExamineBackup(const QString& path, EditStamp* stamp, QString* why) {
    if (!HasEntry(path)) {
        return BackupFound::kMissing;
    }
    // Opened without blocking, and only when it is a regular file this
    // process may read.
    switch (FileUtils::CheckRegularFile(path, WorkLimits::kMaxFileBytes, why)) {
        case FileUtils::ReadResult::kRead:
            break;
        case FileUtils::ReadResult::kTooLarge:
            return BackupFound::kDamaged;
        case FileUtils::ReadResult::kNotOpened:
        case FileUtils::ReadResult::kUnreadable:
            return BackupFound::kUnreadable;
    }
    return ProjectFileManager::ReadEditStamp(path, stamp) ? BackupFound::kRead : BackupFound::kDamaged;
}

// An older program's marker (no session): the backup was written no earlier
// than the marker.
bool WrittenSince(const QString& backup_path, const QString& marker_path) {
    const QFileInfo backup(backup_path);
    const QFileInfo marker(marker_path);
    return backup.isFile() && marker.isFile() &&
           backup.fileTime(QFileDevice::FileModificationTime) >= marker.fileTime(QFileDevice::FileModificationTime);
}

}  // namespace

// ---- The restore decision ------------------------------------------------------------

UnsavedWorkKeeper::RestoreStep UnsavedWorkKeeper::PlanRestore(const EditStamp& backup, const EditStamp& backup_base,
                                                              const QString& file, const EditStamp* file_stamp) {
    if (file.isEmpty()) {
        return RestoreStep::kWithoutFileNeverSaved;
    }
    if (file_stamp && file_stamp->Covers(backup)) {
        // A save that landed just before the end.
        return RestoreStep::kOpenFile;
    }
    if (file_stamp && !(*file_stamp == backup_base) && file_stamp->session != backup.session) {
        // Neither the state the backup's run started from nor one of that
        // run: the file was saved since, by another run (another branch
        // restored into it, or a run opened from it).
        return RestoreStep::kWithoutFileSavedSince;
    }
    return RestoreStep::kWriteOverFile;
}

// ---- Life -----------------------------------------------------------------------------

UnsavedWorkKeeper* UnsavedWorkKeeper::GetInstance() {
    static auto* const keeper = new UnsavedWorkKeeper(FileUtils::GetAutoBackupDir());
    return keeper;
}

UnsavedWorkKeeper::UnsavedWorkKeeper(const QString& folder) : folder_(folder) {}

UnsavedWorkKeeper::~UnsavedWorkKeeper() {
    // Its writes hold `this`.
    UnsavedWorkMarker::WaitForWrites(-1);
}

QString UnsavedWorkKeeper::MarkerPath() const {
    return QDir(folder_).filePath(kMarkerName);
}

QString UnsavedWorkKeeper::OffersPath() const {
    return QDir(folder_).filePath(kOffersName);
}

QString UnsavedWorkKeeper::BackupPath(int work_id) const {
    return UnsavedWorkMarker::BackupPath(folder_, work_id, 0);
}

QString UnsavedWorkKeeper::PathOf(const Mark& record) const {
    return UnsavedWorkMarker::BackupPath(folder_, record.work_id, record.branch);
}

bool UnsavedWorkKeeper::WaitForWrites(int msec) {
    return UnsavedWorkMarker::WaitForWrites(msec);
}

// ---- The start -------------------------------------------------------------------------

QStringList UnsavedWorkKeeper::SetAsideFiles(const QString& base_name) const {
    // FIFOs, folders and links too: whatever was set aside.
    QStringList names = QDir(folder_).entryList({base_name + kSetAsideInfix + QLatin1Char('*')},
                                               QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    if (names.size() > kMaxSetAside) {
        names = names.mid(names.size() - kMaxSetAside);
    }
    QStringList paths;
    for (const QString& name : std::as_const(names)) {
        paths << QDir(folder_).filePath(name);
    }
    return paths;
}

QString UnsavedWorkKeeper::SetAside(const QString& path) const {
    // A name of its own, so that this run's marker or list never replaces
    // it: a later start reads it again.
    const QString stem = path + kSetAsideInfix + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString target = stem;
    for (int i = 1; HasEntry(target); ++i) {
        target = stem + QLatin1Char('-') + QString::number(i);
    }
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        Warn(QStringLiteral("%1 could not be set aside: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return QString();
    }
    return target;
}

UnsavedWorkKeeper::MarkerFinding UnsavedWorkKeeper::FindInMarker(const QString& path, Mark* offer,
                                                                 Mark* reserved) const {
    Mark mark;
    QString why;
    switch (UnsavedWorkMarker::ExamineMark(path, &mark, &why)) {
        case UnsavedWorkMarker::Found::kMissing:
            return MarkerFinding::kNothing;
        case UnsavedWorkMarker::Found::kDamaged:
            Warn(QStringLiteral("unsaved work marker %1 damaged; struck").arg(path));
            return MarkerFinding::kDamaged;
        case UnsavedWorkMarker::Found::kUnreadable:
            Warn(QStringLiteral("unsaved work marker %1 passed by: %2; kept for a later start").arg(path, why));
            return MarkerFinding::kSetAside;
        case UnsavedWorkMarker::Found::kRead:
            break;
    }
    const QString backup_path = PathOf(mark);
    EditStamp backup;
    switch (ExamineBackup(backup_path, &backup, &why)) {
        case BackupFound::kMissing:
            Log(QStringLiteral("the last run ended with unsaved edits of work %1, none of them backed up")
                    .arg(mark.work_id));
            return MarkerFinding::kNothing;
        case BackupFound::kUnreadable:
            Warn(QStringLiteral("backup %1 of work %2 passed by: %3; its marker kept for a later start")
                     .arg(backup_path)
                     .arg(mark.work_id)
                     .arg(why));
            *reserved = mark;
            return MarkerFinding::kSetAside;
        case BackupFound::kDamaged:
            if (mark.edits.session != 0 || WrittenSince(backup_path, path)) {
                // Cut short or damaged: offered, and "确定" says it cannot be
                // restored; "取消" declines it.
                Warn(QStringLiteral("backup %1 of work %2 is damaged; offered as it is").arg(backup_path).arg(mark.work_id));
                *offer = mark;
                offer->file = mark.edits.session == 0 ? QString() : mark.file;
                return MarkerFinding::kOffer;
            }
            return MarkerFinding::kNothing;
        case BackupFound::kRead:
            break;
    }
    if (mark.edits.session == 0) {
        // An older program's marker.
        if (!WrittenSince(backup_path, path)) {
            return MarkerFinding::kNothing;
        }
        *offer = mark;
        offer->edits = backup;
        offer->file.clear();
        return MarkerFinding::kOffer;
    }
    // Of these edits: the marker's session from its first unsaved edit on.
    // A copy at the state the work opened in is its file's state, unless it
    // had no file (a work restored without one is unsaved from the start).
    if (!backup.Covers(mark.edits) || (backup.generation == 0 && !mark.file.isEmpty())) {
        Log(QStringLiteral("the last run ended with unsaved edits of work %1, none of them backed up beyond its file")
                .arg(mark.work_id));
        return MarkerFinding::kNothing;
    }
    // The file being the work's own, or the one a save was putting in place:
    // a save that landed holds every edit of the backup.
    EditStamp file;
    if (!mark.file.isEmpty() && ProjectFileManager::ReadEditStamp(mark.file, &file) && file.Covers(backup)) {
        Log(QStringLiteral("the last run saved every edit of work %1").arg(mark.work_id));
        return MarkerFinding::kNothing;
    }
    Log(QStringLiteral("the last run ended with unsaved edits of work %1").arg(mark.work_id));
    *offer = mark;
    offer->edits = backup;
    return MarkerFinding::kOffer;
}

bool UnsavedWorkKeeper::StillOffered(const Mark& record, bool* unread) const {
    *unread = false;
    const QString backup_path = PathOf(record);
    EditStamp backup;
    QString why;
    switch (ExamineBackup(backup_path, &backup, &why)) {
        case BackupFound::kMissing:
            Log(QStringLiteral("work %1 no longer offered: its backup %2 is gone").arg(record.work_id).arg(backup_path));
            return false;
        case BackupFound::kUnreadable:
            Warn(QStringLiteral("backup %1 of work %2 passed by: %3; offered once it can be read")
                     .arg(backup_path)
                     .arg(record.work_id)
                     .arg(why));
            *unread = true;
            return true;
        case BackupFound::kDamaged:
        case BackupFound::kRead:
            break;
    }
    EditStamp file;
    if (!record.file.isEmpty() && ProjectFileManager::ReadEditStamp(record.file, &file) && file.Covers(record.edits)) {
        Log(QStringLiteral("work %1 no longer offered: %2 holds its edits").arg(record.work_id).arg(record.file));
        return false;
    }
    return true;
}

QList<int> UnsavedWorkKeeper::TakePending(ModelProvider* hub) {
    // What this start takes and removes once the list holding it is on the
    // disk.
    QStringList taken;
    QList<Mark> listed;
    // Some list or marker could not be read: which backups it names is not
    // known.
    bool unknown = false;
    const auto take_list = [&](const QString& path, bool set_aside_already) {
        QList<Mark> records;
        QString why;
        switch (UnsavedWorkMarker::ExamineList(path, &records, &why)) {
            case UnsavedWorkMarker::Found::kMissing:
                return false;
            case UnsavedWorkMarker::Found::kDamaged:
                Warn(QStringLiteral("unsaved work offers %1 damaged; struck").arg(path));
                if (set_aside_already) {
                    taken << path;
                }
                return true;
            case UnsavedWorkMarker::Found::kUnreadable:
                Warn(QStringLiteral("unsaved work offers %1 passed by: %2; kept for a later start").arg(path, why));
                if (!set_aside_already) {
                    SetAside(path);
                }
                unknown = true;
                return true;
            case UnsavedWorkMarker::Found::kRead:
                break;
        }
        listed += records;
        if (set_aside_already) {
            taken << path;
        }
        return true;
    };
    // Those of earlier starts, looked up before this start sets any aside.
    const QStringList set_aside_lists = SetAsideFiles(kOffersName);
    const QStringList set_aside_markers = SetAsideFiles(kMarkerName);
    const bool had_list = take_list(OffersPath(), false);
    for (const QString& path : set_aside_lists) {
        take_list(path, true);
    }
    if (!had_list && hub && hub->GetLocalProvider()) {
        // An older program kept one question in the settings; it is taken
        // once, when this program has kept no list yet.
        const int asked = hub->GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0);
        if (asked != 0 && asked != -1) {
            Mark older;
            older.work_id = asked;
            listed.append(older);
        }
    }

    // The markers, the last run's first: their edits are the newest.
    QList<Mark> from_markers;
    QList<Mark> reserved;
    bool remove_marker = false;
    const auto take_marker = [&](const QString& path, bool set_aside_already) {
        Mark offer;
        Mark kept;
        switch (FindInMarker(path, &offer, &kept)) {
            case MarkerFinding::kOffer:
                from_markers.append(offer);
                break;
            case MarkerFinding::kSetAside:
                if (kept.work_id != 0) {
                    reserved.append(kept);
                } else {
                    unknown = true;
                }
                if (!set_aside_already) {
                    SetAside(path);
                }
                return;
            case MarkerFinding::kNothing:
            case MarkerFinding::kDamaged:
                break;
        }
        if (set_aside_already) {
            taken << path;
        } else {
            remove_marker = HasEntry(path);
        }
    };
    take_marker(MarkerPath(), false);
    for (const QString& path : set_aside_markers) {
        take_marker(path, true);
    }

    QList<Entry> kept;
    for (const Mark& record : from_markers + listed) {
        const bool again = std::any_of(kept.cbegin(), kept.cend(), [&](const Entry& entry) {
            return entry.record.work_id == record.work_id && entry.record.branch == record.branch;
        });
        if (again) {
            continue;  // the newer offer of the backup is kept
        }
        bool unread = false;
        if (!StillOffered(record, &unread)) {
            continue;
        }
        if (kept.size() == UnsavedWorkMarker::kMaxListed) {
            Warn(QStringLiteral("work %1 no longer offered: too many works offered").arg(record.work_id));
            continue;
        }
        Entry entry;
        entry.record = record;
        entry.unread = unread;
        kept.append(entry);
    }
    QList<Mark> records;
    for (const Entry& entry : std::as_const(kept)) {
        records.append(entry.record);
    }
    // The list first: the markers go only once their offers are on the disk.
    const bool written = UnsavedWorkMarker::WriteList(OffersPath(), records);
    if (written) {
        if (remove_marker) {
            UnsavedWorkMarker::Remove(MarkerPath(), true);
        }
        for (const QString& path : std::as_const(taken)) {
            UnsavedWorkMarker::Remove(path, true);
        }
    }
    {
        QMutexLocker lock(&mutex_);
        offers_ = kept;
        reserved_ = reserved;
        unknown_set_aside_ = unknown;
        marked_ = Mark();
        ++offers_version_;
        offers_written_ = written ? offers_version_ : offers_written_;
        marker_written_ = marker_version_;
    }
    return Offered();
}

// ---- The question ----------------------------------------------------------------------

UnsavedWorkKeeper::Offer UnsavedWorkKeeper::Describe(const Entry& entry) const {
    Offer offer;
    offer.work_id = entry.record.work_id;
    offer.backup = PathOf(entry.record);
    offer.file = entry.record.file;
    offer.edits = entry.record.edits;
    offer.edited = QFileInfo(offer.backup).lastModified();
    return offer;
}

QList<UnsavedWorkKeeper::Offer> UnsavedWorkKeeper::Offers() {
    QList<Offer> offers;
    QMutexLocker lock(&mutex_);
    for (int i = 0; i < offers_.size();) {
        const Entry& entry = offers_.at(i);
        if (!HasEntry(PathOf(entry.record))) {
            RemoveOffer(i, QStringLiteral("its backup is gone"));
            continue;
        }
        if (!entry.unread) {
            offers.append(Describe(entry));
        }
        ++i;
    }
    return offers;
}

QList<int> UnsavedWorkKeeper::Offered() {
    QList<int> ids;
    for (const Offer& offer : Offers()) {
        ids.append(offer.work_id);
    }
    return ids;
}

QList<UnsavedWorkKeeper::Offer> UnsavedWorkKeeper::OffersFor(int work_id, const QString& file) {
    QList<Offer> offers;
    for (const Offer& offer : Offers()) {
        if ((work_id > 0 && offer.work_id == work_id) || SamePath(offer.file, file)) {
            offers.append(offer);
        }
    }
    // Those an open session holds are open already.
    QMutexLocker lock(&mutex_);
    offers.erase(std::remove_if(offers.begin(), offers.end(),
                                [this](const Offer& offer) {
                                    const int index = Find(offer.backup);
                                    return index < 0 || offers_.at(index).holder != 0;
                                }),
                 offers.end());
    return offers;
}

bool UnsavedWorkKeeper::IsOffered(int work_id) const {
    QMutexLocker lock(&mutex_);
    const auto names = [work_id](const Mark& record) { return record.work_id == work_id; };
    return std::any_of(offers_.cbegin(), offers_.cend(), [&](const Entry& entry) { return names(entry.record); }) ||
           std::any_of(reserved_.cbegin(), reserved_.cend(), names);
}

void UnsavedWorkKeeper::Decline(const QString& backup) {
    QMutexLocker lock(&mutex_);
    const int index = Find(backup);
    if (index >= 0) {
        RemoveOffer(index, QStringLiteral("declined"));
    }
}

// ---- Sessions --------------------------------------------------------------------------

bool UnsavedWorkKeeper::BranchTaken(int work_id, quint64 branch, quint64 session) const {
    const auto same = [&](const Mark& record) { return record.work_id == work_id && record.branch == branch; };
    if (std::any_of(offers_.cbegin(), offers_.cend(),
                    [&](const Entry& entry) { return same(entry.record) && entry.holder != session; }) ||
        std::any_of(reserved_.cbegin(), reserved_.cend(), same)) {
        return true;
    }
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        if (it.key() != session && it->work_id == work_id && it->branch == branch) {
            return true;
        }
    }
    return false;
}

quint64 UnsavedWorkKeeper::ChooseBranch(int work_id, quint64 session) const {
    // The work's own backup, unless edits of another run are offered in it
    // (or may be: a marker or a list that could not be read): then a branch
    // of this session's own.
    return unknown_set_aside_ || BranchTaken(work_id, 0, session) ? session : 0;
}

void UnsavedWorkKeeper::StartSession(quint64 session, int work_id, const EditStamp& base, const QString& file,
                                     quint64 branch) {
    Session& opened = sessions_[session];
    opened.work_id = work_id;
    opened.edits = {session, 0};
    opened.base = base;
    opened.file = file;
    opened.branch = branch;
    opened.order = ++sessions_opened_;
    if (branch != 0) {
        Log(QStringLiteral("work %1 opened while edits of another run are offered: its edits go to %2")
                .arg(work_id)
                .arg(PathOf({work_id, {}, QString(), branch})));
    }
}

quint64 UnsavedWorkKeeper::NewSession() const {
    // A random number: the saves and backups of this opening are told apart
    // from those of every other opening of the same file.
    quint64 session = 0;
    while (session == 0 || sessions_.contains(session)) {
        session = QRandomGenerator::system()->generate64();
    }
    return session;
}

EditStamp UnsavedWorkKeeper::Open(int work_id, const EditStamp& base, const QString& file) {
    QMutexLocker lock(&mutex_);
    const quint64 session = NewSession();
    StartSession(session, work_id, base, file, ChooseBranch(work_id, session));
    return {session, 0};
}

EditStamp UnsavedWorkKeeper::OpenRestored(int work_id, const EditStamp& base, const QString& file,
                                          const QString& backup, const EditStamp& held, bool file_holds) {
    QMutexLocker lock(&mutex_);
    const quint64 session = NewSession();
    int index = Find(backup);
    if (file_holds) {
        if (index >= 0) {
            RemoveOffer(index, QStringLiteral("restored into its file"));
        }
        StartSession(session, work_id, base, file, ChooseBranch(work_id, session));
        return {session, 0};
    }
    if (index < 0) {
        // Restored without being offered: its edits are in the backup only
        // until they are saved or declined, as any restored work's.
        Entry entry;
        entry.record.work_id = work_id;
        entry.record.edits = held;
        const QString name = QFileInfo(backup).completeBaseName();
        const QString prefix = QString::number(work_id) + QLatin1Char('-');
        if (name.startsWith(prefix)) {
            entry.record.branch = name.mid(prefix.size()).toULongLong();
        }
        offers_.prepend(entry);
        index = 0;
        OffersChanged();
    }
    offers_[index].holder = session;
    offers_[index].unread = false;
    StartSession(session, work_id, base, file, offers_.at(index).record.branch);
    Log(QStringLiteral("work %1 restored without its file: offered until saved or declined").arg(work_id));
    return {session, 0};
}

void UnsavedWorkKeeper::Edited(quint64 session) {
    QMutexLocker lock(&mutex_);
    const auto it = sessions_.find(session);
    if (it != sessions_.end()) {
        ++it->edits.generation;
    }
}

EditStamp UnsavedWorkKeeper::Edits(quint64 session) const {
    QMutexLocker lock(&mutex_);
    return sessions_.value(session).edits;
}

EditStamp UnsavedWorkKeeper::Base(quint64 session) const {
    QMutexLocker lock(&mutex_);
    return sessions_.value(session).base;
}

void UnsavedWorkKeeper::Renumbered(quint64 session, int work_id) {
    QMutexLocker lock(&mutex_);
    const auto it = sessions_.find(session);
    if (it == sessions_.end() || it->work_id == work_id) {
        return;
    }
    it->work_id = work_id;
    if (FindHeld(session) < 0) {
        it->branch = ChooseBranch(work_id, session);
    }
}

void UnsavedWorkKeeper::Close(quint64 session) {
    QMutexLocker lock(&mutex_);
    if (!sessions_.remove(session)) {
        return;
    }
    // The editor leaves a work with unsaved edits only once its save prompt
    // was answered; saved, it would be clean and have no offer left.
    const bool given_up = marked_.work_id != 0 && marked_.edits.session == session;
    if (given_up) {
        marked_ = Mark();
        MarkerChanged();
    }
    const int index = FindHeld(session);
    if (index < 0) {
        return;
    }
    if (given_up) {
        RemoveOffer(index, QStringLiteral("given up at the save prompt"));
        return;
    }
    offers_[index].holder = 0;
}

// ---- Backups ---------------------------------------------------------------------------

QString UnsavedWorkKeeper::BackupPathOf(quint64 session) const {
    QMutexLocker lock(&mutex_);
    const Session opened = sessions_.value(session);
    return PathOf({opened.work_id, {}, QString(), opened.branch});
}

bool UnsavedWorkKeeper::MayBackUp(quint64 session) const {
    QMutexLocker lock(&mutex_);
    const auto it = sessions_.constFind(session);
    if (it == sessions_.cend()) {
        return false;
    }
    // A branch of its own holds edits of this run only.
    return it->branch == 0 || FindHeld(session) >= 0 || (marked_.work_id != 0 && marked_.edits.session == session);
}

void UnsavedWorkKeeper::BackedUp(const EditStamp& copy) {
    QMutexLocker lock(&mutex_);
    const int index = FindHeld(copy.session);
    if (index < 0 || copy.session == 0) {
        return;
    }
    Entry& entry = offers_[index];
    if (entry.record.edits.session == copy.session && entry.record.edits.generation > copy.generation) {
        return;  // an older copy landed late: the offer names a later one
    }
    entry.record.edits = copy;
    const auto opened = sessions_.constFind(copy.session);
    if (opened != sessions_.cend()) {
        entry.record.file = opened->file;
    }
    OffersChanged();
}

// ---- The editor ------------------------------------------------------------------------

void UnsavedWorkKeeper::Follow(int work_id) {
    Mark mark;
    if (work_id != 0) {
        QMutexLocker lock(&mutex_);
        // The session of the work opened last under that id.
        quint64 latest = 0;
        quint64 latest_order = 0;
        for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
            if (it->work_id == work_id && it->order > latest_order) {
                latest = it.key();
                latest_order = it->order;
            }
        }
        const auto it = sessions_.constFind(latest);
        if (it == sessions_.cend()) {
            return;
        }
        mark = {work_id, it->edits, it->file, it->branch};
    }
    Follow(mark);
}

void UnsavedWorkKeeper::Follow(const Mark& mark) {
    QMutexLocker lock(&mutex_);
    if (mark.work_id == 0) {
        if (marked_.work_id != 0) {
            marked_ = Mark();
            MarkerChanged();
        }
        return;
    }
    Mark next = mark;
    const bool same_session =
        marked_.work_id != 0 && mark.edits.session != 0 && marked_.edits.session == mark.edits.session;
    if (same_session) {
        // Named again (the work got its row): the first unsaved edit stays
        // the one marked.
        next.edits.generation = std::min(next.edits.generation, marked_.edits.generation);
    }
    if (SameMark(next, marked_)) {
        return;
    }
    if (!same_session) {
        marked_at_ = FileClockNow();
    }
    marked_ = next;
    MarkerChanged();
}

void UnsavedWorkKeeper::GiveUp() {
    QMutexLocker lock(&mutex_);
    if (marked_.work_id == 0) {
        return;
    }
    const int index = FindHeld(marked_.edits.session);
    if (index >= 0 && marked_.edits.session != 0) {
        RemoveOffer(index, QStringLiteral("given up at the save prompt"));
    }
    marked_ = Mark();
    MarkerChanged();
}

UnsavedWorkKeeper::Mark UnsavedWorkKeeper::Marked() const {
    QMutexLocker lock(&mutex_);
    return marked_;
}

// ---- A save ----------------------------------------------------------------------------

namespace {

// The save holds the offered edits its session holds: those it started from
// (another run's), and those of its own backups up to the save.
bool SaveHolds(const EditStamp& saved, const EditStamp& offered) {
    return offered.session != saved.session || saved.generation >= offered.generation;
}

}  // namespace

void UnsavedWorkKeeper::SavingTo(const EditStamp& saved, const QString& file) {
    if (saved.session == 0) {
        return;
    }
    UnsavedWorkMarker::InOrder([&] {
        {
            QMutexLocker lock(&mutex_);
            if (marked_.work_id != 0 && marked_.edits.session == saved.session && marked_.file != file) {
                marked_.file = file;
                ++marker_version_;
            }
            const int index = FindHeld(saved.session);
            if (index >= 0 && SaveHolds(saved, offers_.at(index).record.edits)) {
                // A kill from here on finds the offer naming this file, which
                // holds the offered edits once it is in place.
                offers_[index].record.edits = saved;
                offers_[index].record.file = file;
                ++offers_version_;
            }
        }
        WriteChanges();
    });
}

void UnsavedWorkKeeper::Saved(const EditStamp& saved, const QString& file) {
    if (saved.session == 0) {
        return;
    }
    UnsavedWorkMarker::InOrder([&] {
        {
            QMutexLocker lock(&mutex_);
            if (marked_.work_id != 0 && marked_.edits.session == saved.session) {
                // Edits made while it was written are not in the file: the
                // marker names those only (none, until another edit).
                marked_.file = file;
                marked_.edits.generation = std::max(marked_.edits.generation, saved.generation + 1);
                ++marker_version_;
            }
            const int index = FindHeld(saved.session);
            if (index >= 0 && SaveHolds(saved, offers_.at(index).record.edits)) {
                Log(QStringLiteral("work %1 no longer offered: saved to %2").arg(offers_.at(index).record.work_id).arg(file));
                offers_.removeAt(index);
                ++offers_version_;
            }
            const auto opened = sessions_.find(saved.session);
            if (opened != sessions_.end()) {
                opened->base = saved;
                opened->file = file;
            }
        }
        WriteChanges();
    });
}

// ---- Writing ---------------------------------------------------------------------------

int UnsavedWorkKeeper::Find(const QString& backup) const {
    const QString wanted = QDir::cleanPath(backup);
    for (int i = 0; i < offers_.size(); ++i) {
        if (QDir::cleanPath(PathOf(offers_.at(i).record)) == wanted) {
            return i;
        }
    }
    return -1;
}

int UnsavedWorkKeeper::FindHeld(quint64 session) const {
    if (session == 0) {
        return -1;
    }
    for (int i = 0; i < offers_.size(); ++i) {
        if (offers_.at(i).holder == session) {
            return i;
        }
    }
    return -1;
}

void UnsavedWorkKeeper::RemoveOffer(int index, const QString& why) {
    Log(QStringLiteral("work %1 (%2) no longer offered: %3")
            .arg(offers_.at(index).record.work_id)
            .arg(PathOf(offers_.at(index).record), why));
    offers_.removeAt(index);
    OffersChanged();
}

void UnsavedWorkKeeper::OffersChanged() {
    ++offers_version_;
    UnsavedWorkMarker::Queue([this] { WriteChanges(); });
}

void UnsavedWorkKeeper::MarkerChanged() {
    ++marker_version_;
    UnsavedWorkMarker::Queue([this] { WriteChanges(); });
}

void UnsavedWorkKeeper::WriteChanges() {
    // On the writer's turn: one thread at a time, in the order asked. What
    // is written is the state now, so a write asked earlier never undoes a
    // later change.
    QList<Mark> records;
    Mark marked;
    QDateTime marked_at;
    quint64 offers_version = 0;
    quint64 marker_version = 0;
    bool offers_changed = false;
    bool marker_changed = false;
    {
        QMutexLocker lock(&mutex_);
        offers_version = offers_version_;
        marker_version = marker_version_;
        offers_changed = offers_version_ != offers_written_;
        marker_changed = marker_version_ != marker_written_;
        if (offers_changed) {
            for (const Entry& entry : std::as_const(offers_)) {
                records.append(entry.record);
            }
        }
        marked = marked_;
        marked_at = marked_at_;
    }
    const bool offers_ok = !offers_changed || UnsavedWorkMarker::WriteList(OffersPath(), records);
    bool marker_ok = true;
    if (marker_changed) {
        if (marked.work_id == 0) {
            UnsavedWorkMarker::Remove(MarkerPath(), true);
        } else {
            marker_ok = UnsavedWorkMarker::Write(MarkerPath(), marked, marked_at);
        }
    }
    // A failed write is tried again with the next change.
    QMutexLocker lock(&mutex_);
    if (offers_ok) {
        offers_written_ = offers_version;
    }
    if (marker_ok) {
        marker_written_ = marker_version;
    }
}

}  // namespace vynoa
