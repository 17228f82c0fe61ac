#pragma once
// The one owner of unsaved work: the marker of the open work's unsaved edits,
// the list of works the recovery question offers, whether a work's automatic
// backup may be written, and what a save, a restore, an answer and the next
// start make of them. Its rule: after any unclean end (kill -9, a crash, a
// quit signal, a power cut) the next start offers, for every work that has
// them, the newest edits no project file holds, until the user declines them
// ("取消" at the question, "不保存" at the save prompt of the restored work) or
// saves them. Backups go on while a question is pending: the newer edits win.
//
// The files (UnsavedWorkMarker, beside the backups): "unsaved_work.marker"
// names the open work while it has unsaved edits (its session, its first
// unsaved edit, its file); "unsaved_work.offers" lists the offered works,
// newest first, each with the state of the edits offered and the file that
// would hold them. The backups "<id>.vynp3" hold the edits. Every change is
// made in memory first and then written, in order, by the marker's writer off
// the asking thread (a save's own steps on the save's thread, in that order
// too): a kill at any moment leaves files from which the next start offers
// nothing older than a file holds and loses no offered edit.
//
// One work W, as the keeper sees it:
//
//   Clean        nothing of W to offer: no marker names it, no offer.
//   Unsaved      W is open with edits no file holds: the marker names it.
//   Offered      the list names W: its backup holds edits no file holds. W
//                is not open, or open from its file without edits of its own
//                (then its backups are not written: the file's state would
//                go over the offered edits).
//   Edited again Offered, and W opened again from its file has unsaved edits
//                (the marker names it) that no backup holds yet.
//   Restored     Offered, and the open W holds the offered edits: restored
//                without a file, or Edited again once one of its backups
//                landed (the offer names that backup now).
//
//   state         event                          next state (what is on the disk)
//   ------------  -----------------------------  ---------------------------------------------------------
//   Clean         edit                           Unsaved (the marker names W from this edit on)
//                 backup, save, start            Clean
//                 kill -9                        Clean: the start asks nothing
//   Unsaved       edit                           Unsaved
//                 backup                         Unsaved (the backup holds the edits)
//                 save begun                     Unsaved (the marker names the file being written)
//                 save landed                    Unsaved from the saved edit count on (Clean once the
//                                                editor is clean: the marker goes)
//                 save failed                    Unsaved
//                 kill -9 before a backup        Clean at the start (no backup holds the edits, or the
//                                                named file holds those it does)
//                 kill -9 after a backup         Offered at the start, asked first
//                 quit signal                    its backup written, then as kill -9 after a backup
//                 "不保存"                        Clean (the marker goes)
//   Offered       start                          Offered (asked, newest first)
//                 "确定", the file takes it      Clean (the recovery wrote the backup over the file)
//                 "确定", the file cannot        Restored (a restore without a file)
//                 "确定", the backup is damaged  Offered (the failure is shown)
//                 "取消"                          Clean (struck from the list; the backup stays)
//                 Escape, its X, Alt+F4          Offered (asked at the next start, with the works after it)
//                 the same work opened again     Offered (its backups are not written)
//                 edit (opened again)            Edited again
//                 save landed (opened again)     Offered (the file does not hold the offered edits)
//                 another work's unclean end     Offered (the other work is asked first)
//                 kill -9                        Offered
//                 its backup gone                Clean when next asked
//   Edited again  backup                         Restored (the newer edits win: the offer names it)
//                 save landed before a backup    Offered (the offered edits stay offered)
//                 "不保存"                        Offered
//                 kill -9                        Offered (no backup holds this run's edits)
//   Restored      edit                           Restored
//                 backup                         Restored (the offer names the new backup)
//                 save begun                     Restored (the offer names the file being written)
//                 save landed                    Clean (Unsaved for edits made since)
//                 save failed                    Restored
//                 kill -9 at any moment          Offered at the start (the newest backup: the restored
//                                                edits and those since)
//                 "不保存" (at the end, or       Clean (declined)
//                 another work opened)
//                 closed clean (no prompt)       Offered
//
// A quit signal (or the display gone) is a backup where the table allows one,
// then kill -9. A crash is kill -9 (its handler records only what the crash
// log's upload reads).
//
// tests/app/test_unsaved_work_end.cpp walks this table with the program in
// child processes and kill -9; tests/models/works/test_unsaved_work_keeper.cpp
// holds the rules one by one.
//
// Threads: the getters and the centre's calls take the keeper's lock; the
// start, the answers and the editor's calls are made on the UI thread, the
// save's steps on the save's thread.

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

#include "models/works/UnsavedWorkMarker.h"
#include "works/bean/EditStamp.h"

namespace vynoa {

class ModelProvider;

class UnsavedWorkKeeper {
public:
    using Mark = UnsavedWorkMarker::Mark;

    // The program's: the automatic backups' folder. Made once and never
    // destroyed (a write may still run at the very end).
    static UnsavedWorkKeeper* GetInstance();
    // A keeper of the files in `folder` (tests). It waits for its writes
    // when it goes.
    explicit UnsavedWorkKeeper(const QString& folder);
    ~UnsavedWorkKeeper();
    UnsavedWorkKeeper(const UnsavedWorkKeeper&) = delete;
    UnsavedWorkKeeper& operator=(const UnsavedWorkKeeper&) = delete;

    QString MarkerPath() const;
    QString OffersPath() const;
    QString BackupPath(int work_id) const;

    // ---- The start and the question (UI thread) ----
    // Takes what the last runs left, once, before the question is asked: the
    // list kept, and the marker's work when its backup holds edits its file
    // does not (asked first). Works whose backup is gone, or whose file holds
    // the offered edits, are struck. The list is written, then the marker
    // goes (a failed write keeps the marker for the next start). An older
    // program's question (cl_latest_crash_work_id on `hub`) joins the list
    // once, when there is no list yet. Returns Offered().
    QList<int> TakePending(ModelProvider* hub = nullptr);
    // The works offered, newest first. A work whose backup is gone is struck
    // (nothing to restore).
    QList<int> Offered();
    bool IsOffered(int work_id) const;
    // "取消": the work is no longer offered. Its backup stays.
    void Decline(int work_id);

    // ---- The editor (UI thread) ----
    // The open work `work_id` has unsaved edits (0: none has): the marker
    // names it from its present state on (the program's works centre tells
    // the state and the file). Named again within its session, the first
    // unsaved edit stays the one marked.
    void Follow(int work_id);
    void Follow(const Mark& mark);
    // "不保存" at the save prompt on the way out: the marker goes, and the
    // offer whose edits the marked work holds is declined.
    void GiveUp();

    // ---- The works centre ----
    // A restore of `work_id` opened as `live` (its new session, no edits
    // yet), from a backup in state `backup`. `file_holds`: the work's file
    // holds the backup's edits (the recovery wrote them, or a save had):
    // no longer offered. Else the open work holds them (Restored). UI thread.
    void Restored(int work_id, const EditStamp& backup, const EditStamp& live, bool file_holds);
    // Whether a backup of `work_id` in state `copy` may be written: always,
    // unless the work is offered and neither holds the offered edits
    // (Restored) nor has unsaved edits of its own (Edited again). Any thread.
    bool MayBackUp(int work_id, const EditStamp& copy) const;
    // A backup of `work_id` in state `copy` is on the disk; `file` is the
    // work's file then. An offered work's offer names it from now on.
    void BackedUp(int work_id, const EditStamp& copy, const QString& file);
    // The works centre closes the open work `work_id` (another work takes
    // its place), in state `live`. Closed with unsaved edits, after the save
    // prompt's "不保存": the marker no longer names it, and the offer its
    // edits hold is declined. UI thread.
    void Closed(int work_id, const EditStamp& live);
    // The two steps of a save that makes `file` the work's own, on the
    // save's thread, each after every write asked before. Before the file is
    // put in place: the marker and the offer whose edits the save holds name
    // `file`. Once the file is on the disk: the marker names only edits made
    // after the save, and that offer goes.
    void SavingTo(int work_id, const EditStamp& saved, const QString& file);
    void Saved(int work_id, const EditStamp& saved, const QString& file);

    // The work the marker names now (0: none), and its state.
    Mark Marked() const;
    // Waits at most `msec` until every write asked before is done.
    static bool WaitForWrites(int msec);

private:
    struct Offer {
        // As the list holds it: the work, the state of the edits offered
        // (its backup's, or a save's that holds them) and the file that
        // would hold them.
        Mark record;
        // The open work's state that holds the offered edits; session 0
        // while none does.
        EditStamp live;
    };

    // Caller holds mutex_.
    int Find(int work_id) const;
    void RemoveOffer(int index, const QString& why);
    void OffersChanged();
    void MarkerChanged();
    // Writes what changed since the last write; on the writer's turn.
    void WriteChanges();
    // The offer a marker of the last run makes, when its backup holds edits
    // its file does not.
    bool OfferOfMarker(const Mark& mark, Mark* offer) const;
    // The offer still holds edits: its backup is there and its file does not
    // hold them.
    bool StillOffered(const Mark& record) const;

    const QString folder_;
    mutable QMutex mutex_;
    QList<Offer> offers_;
    Mark marked_;
    QDateTime marked_at_;
    // Bumped on each change; the versions last written.
    quint64 offers_version_ = 0;
    quint64 marker_version_ = 0;
    quint64 offers_written_ = 0;
    quint64 marker_written_ = 0;
};

}  // namespace vynoa
