#include "models/works/UnsavedWorkKeeper.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <ctime>

#include "common/FileUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UserWorkCenter.h"
#include "works/project/ProjectFileManager.h"

namespace vynoa {
namespace {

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

bool SameMark(const UnsavedWorkMarker::Mark& a, const UnsavedWorkMarker::Mark& b) {
    return a.work_id == b.work_id && a.edits == b.edits && a.file == b.file;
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
    return QDir(folder_).filePath(QStringLiteral("unsaved_work.marker"));
}

QString UnsavedWorkKeeper::OffersPath() const {
    return QDir(folder_).filePath(QStringLiteral("unsaved_work.offers"));
}

QString UnsavedWorkKeeper::BackupPath(int work_id) const {
    return QDir(folder_).filePath(QString::number(work_id) + QStringLiteral(".vynp3"));
}

bool UnsavedWorkKeeper::WaitForWrites(int msec) {
    return UnsavedWorkMarker::WaitForWrites(msec);
}

// ---- The start and the question ---------------------------------------------------

QList<int> UnsavedWorkKeeper::TakePending(ModelProvider* hub) {
    bool missing = false;
    QList<Mark> listed;
    if (!UnsavedWorkMarker::ReadList(OffersPath(), &listed, &missing) && !missing) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("unsaved work offers unreadable; struck"));
        listed.clear();
    }
    if (missing && hub && hub->GetLocalProvider()) {
        // An older program kept one question in the settings; it is taken
        // once, when this program has kept no list yet.
        const int asked = hub->GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0);
        if (asked != 0 && asked != -1) {
            Mark older;
            older.work_id = asked;
            listed.append(older);
        }
    }
    const QString marker_path = MarkerPath();
    const bool has_marker = QFileInfo::exists(marker_path) || QFileInfo(marker_path).isSymLink();
    if (has_marker) {
        Mark mark;
        Mark offer;
        if (!UnsavedWorkMarker::ReadMark(marker_path, &mark)) {
            qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("unsaved work marker unreadable; removed"));
        } else if (!OfferOfMarker(mark, &offer)) {
            // A backup of an earlier run, one taken before the edits, one the
            // saved file holds already (a save that landed just before the
            // end), or none: restoring it would bring back nothing, or put an
            // older state over the saved file.
            Log(QStringLiteral("the last run ended with unsaved edits of work %1, none of them backed up beyond its file")
                    .arg(mark.work_id));
        } else {
            Log(QStringLiteral("the last run ended with unsaved edits of work %1").arg(mark.work_id));
            listed.prepend(offer);
        }
    }
    QList<Offer> kept;
    for (const Mark& record : std::as_const(listed)) {
        const bool again = std::any_of(kept.cbegin(), kept.cend(),
                                       [&](const Offer& offer) { return offer.record.work_id == record.work_id; });
        if (again) {
            continue;  // the newer offer of the work is kept
        }
        if (!StillOffered(record)) {
            Log(QStringLiteral("work %1 no longer offered: its backup is gone or its file holds its edits")
                    .arg(record.work_id));
            continue;
        }
        if (kept.size() == UnsavedWorkMarker::kMaxListed) {
            qWarning().noquote() << APP_LOG_LINE(
                "LOG_CAT_WORK", QStringLiteral("work %1 no longer offered: too many works offered").arg(record.work_id));
            continue;
        }
        kept.append({record, EditStamp()});
    }
    QList<Mark> records;
    for (const Offer& offer : std::as_const(kept)) {
        records.append(offer.record);
    }
    // The list first: the marker goes only once its offer is on the disk.
    const bool written = UnsavedWorkMarker::WriteList(OffersPath(), records);
    if (written && has_marker) {
        UnsavedWorkMarker::Remove(marker_path, true);
    }
    {
        QMutexLocker lock(&mutex_);
        offers_ = kept;
        marked_ = Mark();
        ++offers_version_;
        offers_written_ = written ? offers_version_ : offers_written_;
        marker_written_ = marker_version_;
    }
    return Offered();
}

bool UnsavedWorkKeeper::OfferOfMarker(const Mark& mark, Mark* offer) const {
    const QString backup_path = BackupPath(mark.work_id);
    EditStamp backup;
    const bool stamped = ProjectFileManager::ReadEditStamp(backup_path, &backup);
    if (mark.edits.session == 0) {
        // An older program's marker.
        if (!WrittenSince(backup_path, MarkerPath())) {
            return false;
        }
        offer->work_id = mark.work_id;
        offer->edits = stamped ? backup : EditStamp();
        offer->file.clear();
        return true;
    }
    // Of these edits: the marker's session from its first unsaved edit on.
    // A copy at the state the work opened in is its file's state, unless it
    // had no file (a work restored without one is unsaved from the start).
    if (!stamped || !backup.Covers(mark.edits) || (backup.generation == 0 && !mark.file.isEmpty())) {
        return false;
    }
    // The file being the work's own, or the one a save was putting in place:
    // a save that landed holds every edit of the backup.
    EditStamp file;
    if (!mark.file.isEmpty() && ProjectFileManager::ReadEditStamp(mark.file, &file) && file.Covers(backup)) {
        return false;
    }
    offer->work_id = mark.work_id;
    offer->edits = backup;
    offer->file = mark.file;
    return true;
}

bool UnsavedWorkKeeper::StillOffered(const Mark& record) const {
    if (!QFileInfo(BackupPath(record.work_id)).isFile()) {
        return false;
    }
    EditStamp file;
    return record.file.isEmpty() || !ProjectFileManager::ReadEditStamp(record.file, &file) ||
           !file.Covers(record.edits);
}

QList<int> UnsavedWorkKeeper::Offered() {
    QList<int> ids;
    QMutexLocker lock(&mutex_);
    for (int i = 0; i < offers_.size();) {
        if (!QFileInfo(BackupPath(offers_.at(i).record.work_id)).isFile()) {
            RemoveOffer(i, QStringLiteral("its backup is gone"));
            continue;
        }
        ids.append(offers_.at(i).record.work_id);
        ++i;
    }
    return ids;
}

bool UnsavedWorkKeeper::IsOffered(int work_id) const {
    QMutexLocker lock(&mutex_);
    return Find(work_id) >= 0;
}

void UnsavedWorkKeeper::Decline(int work_id) {
    QMutexLocker lock(&mutex_);
    const int index = Find(work_id);
    if (index >= 0) {
        RemoveOffer(index, QStringLiteral("declined"));
    }
}

// ---- The editor ---------------------------------------------------------------------

void UnsavedWorkKeeper::Follow(int work_id) {
    Mark mark;
    mark.work_id = work_id;
    if (work_id != 0) {
        const UserWorkCenter* centre = UserWorkCenter::GetInstance();
        mark.edits = centre->GetEditStamp(work_id);
        mark.file = centre->GetWorkFilePath(work_id);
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
    const int index = Find(marked_.work_id);
    if (index >= 0 && offers_.at(index).live.session != 0 &&
        offers_.at(index).live.session == marked_.edits.session) {
        RemoveOffer(index, QStringLiteral("given up at the save prompt"));
    }
    marked_ = Mark();
    MarkerChanged();
}

UnsavedWorkKeeper::Mark UnsavedWorkKeeper::Marked() const {
    QMutexLocker lock(&mutex_);
    return marked_;
}

// ---- The works centre ---------------------------------------------------------------

void UnsavedWorkKeeper::Restored(int work_id, const EditStamp& backup, const EditStamp& live, bool file_holds) {
    QMutexLocker lock(&mutex_);
    int index = Find(work_id);
    if (file_holds) {
        if (index >= 0) {
            RemoveOffer(index, QStringLiteral("restored into its file"));
        }
        return;
    }
    if (index < 0) {
        // Restored without being offered: its edits are in the backup only
        // until they are saved or declined, as any restored work's.
        Offer offer;
        offer.record.work_id = work_id;
        offer.record.edits = backup;
        offers_.prepend(offer);
        index = 0;
        OffersChanged();
    }
    offers_[index].live = live;
    Log(QStringLiteral("work %1 restored without its file: offered until saved or declined").arg(work_id));
}

bool UnsavedWorkKeeper::MayBackUp(int work_id, const EditStamp& copy) const {
    QMutexLocker lock(&mutex_);
    const int index = Find(work_id);
    if (index < 0 || copy.session == 0) {
        return index < 0;
    }
    // The open work holds the offered edits (a later state of its session
    // holds them too), or has edits of its own: the newer edits win.
    return offers_.at(index).live.session == copy.session ||
           (marked_.work_id == work_id && marked_.edits.session == copy.session);
}

void UnsavedWorkKeeper::BackedUp(int work_id, const EditStamp& copy, const QString& file) {
    QMutexLocker lock(&mutex_);
    const int index = Find(work_id);
    if (index < 0 || copy.session == 0) {
        return;
    }
    Offer& offer = offers_[index];
    if (offer.live.session != copy.session && !(marked_.work_id == work_id && marked_.edits.session == copy.session)) {
        return;  // not a backup MayBackUp allows
    }
    if (offer.live.session == copy.session && offer.live.generation > copy.generation) {
        return;  // an older copy landed late: the offer names a later one
    }
    offer.live = copy;
    offer.record.edits = copy;
    offer.record.file = file;
    OffersChanged();
}

void UnsavedWorkKeeper::Closed(int work_id, const EditStamp& live) {
    QMutexLocker lock(&mutex_);
    // The editor leaves a work with unsaved edits only once its save prompt
    // was answered; saved, it would be clean and have no offer left.
    const bool given_up = live.session != 0 && marked_.work_id == work_id && marked_.edits.session == live.session;
    if (given_up) {
        marked_ = Mark();
        MarkerChanged();
    }
    const int index = Find(work_id);
    if (index < 0) {
        return;
    }
    if (given_up && offers_.at(index).live.session == live.session) {
        RemoveOffer(index, QStringLiteral("given up at the save prompt"));
        return;
    }
    offers_[index].live = EditStamp();
}

void UnsavedWorkKeeper::SavingTo(int work_id, const EditStamp& saved, const QString& file) {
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
            const int index = Find(work_id);
            if (index >= 0 && offers_.at(index).live.session == saved.session &&
                saved.Covers(offers_.at(index).live)) {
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

void UnsavedWorkKeeper::Saved(int work_id, const EditStamp& saved, const QString& file) {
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
            const int index = Find(work_id);
            if (index >= 0 && offers_.at(index).live.session == saved.session &&
                saved.Covers(offers_.at(index).live)) {
                Log(QStringLiteral("work %1 no longer offered: saved to %2").arg(work_id).arg(file));
                offers_.removeAt(index);
                ++offers_version_;
            }
        }
        WriteChanges();
    });
}

// ---- Writing ------------------------------------------------------------------------

int UnsavedWorkKeeper::Find(int work_id) const {
    for (int i = 0; i < offers_.size(); ++i) {
        if (offers_.at(i).record.work_id == work_id) {
            return i;
        }
    }
    return -1;
}

void UnsavedWorkKeeper::RemoveOffer(int index, const QString& why) {
    Log(QStringLiteral("work %1 no longer offered: %2").arg(offers_.at(index).record.work_id).arg(why));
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
            for (const Offer& offer : std::as_const(offers_)) {
                records.append(offer.record);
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
