#pragma once
// The one owner of unsaved work: the editing sessions of the open works and
// their edit stamps, where each session's automatic backups go, the marker
// of the open work's unsaved edits, the list of edits the recovery question
// offers, and what an open, a save, a restore, an answer and the next start
// make of them. Its rule: after any unclean end (kill -9, a crash, a quit
// signal, a power cut) the next start offers, for every run that left them,
// the newest edits no project file holds, until the user declines them
// ("取消" at the question, "不保存" at the save prompt of the restored work) or
// saves them. They are asked at the start and again at every open of their
// work, by whatever road, before the work opens.
//
// Two runs of edits are two branches. A work opened from its file while
// edits of another run are offered starts from the file, not from those
// edits: its own edits go to a backup of their own ("<id>-<branch>.vynp3"),
// never over the offered one, and a save, an undo or "不保存" in that run
// leaves the offer alone. After another unclean end both are offered, each
// its own question, newest first.
//
// The files (UnsavedWorkMarker, beside the backups): "unsaved_work.marker"
// names the open work while it has unsaved edits (its session, its first
// unsaved edit, its file, its branch); "unsaved_work.offers" lists the
// offered edits, newest first, each with its work, the state its backup
// holds, the file that would hold it and its branch. Every change is made
// in memory first and then written, in order, by the marker's writer off the
// asking thread (a save's own steps on the save's thread, in that order
// too): a kill at any moment leaves files from which the next start offers
// nothing older than a file holds and loses no offered edit.
//
// A file the start cannot read now (no permission, a FIFO, a folder, a link
// to a device, a read error) is passed by, said in the log and kept: a
// marker or a list is set aside beside the others ("….unread-<time>"), an
// offer whose backup cannot be read stays listed without being asked, and
// its backup is not written over. A later start that can read it takes it.
// A file that reads but is not in its form (damaged) is struck.
//
// One offer O of work W, and the open session S:
//
//   state      event                                  next state (what is on the disk)
//   ---------  -------------------------------------  ---------------------------------------------------
//   (none)     W opened (list, 最近打开, 打开, a      S: a new session from the state W's file holds; its
//              dropped or handed-over file, the       backups go to "<id>.vynp3", or to a branch of its
//              command line, new)                     own while another run's edits of W are offered
//              edit                                   S unsaved: the marker names S from this edit on
//              backup                                 S's backup holds its edits
//              save begun / landed                    the marker names the file / only edits since
//              kill -9 after S's backup               Offered at the start, asked first
//              kill -9 before S's backup              nothing asked (the file holds what a backup would)
//              quit signal                            S's backup written, then as kill -9
//              "不保存", closed clean                 nothing asked (the marker goes)
//   Offered    start                                  Offered (asked, newest first)
//              W opened by any road                   asked first, before W opens or S backs up:
//                "确定"                               as at the start (below)
//                "取消"                               Declined; W's next offer asked, then W opens
//                Escape, its X, the window closed     W opens from its file; Offered
//              edit, backup, save, undo, "不保存" in  Offered: S's edits are a branch of their own
//              S opened from W's file
//              kill -9 after a backup of that S       Offered, and S's edits offered too (newer first)
//              "确定", the file takes it              Clean (the backup written over the file)
//              "确定", the file cannot take it        Restored (S holds O, without a file)
//              "确定", the file was saved since        Restored (without a file: the file stays)
//              "确定", the backup is damaged          Offered (the failure is shown)
//              "取消"                                 Declined (struck from the list; the backup stays)
//              Escape, its X, Alt+F4 (at the start)   Offered (asked at the next start, with the rest)
//              another work's unclean end             Offered (the other work is asked first)
//              its backup gone                        struck when next asked
//              its backup unreadable at the start     Offered, not asked: kept until a start reads it
//   Restored   edit, backup                           Restored (S's backups go into O's backup)
//              save landed                            Clean (S unsaved for edits since)
//              save failed                            Restored
//              kill -9 at any moment                  Offered at the start (the newest backup)
//              "不保存" (at the end, or another       Declined
//              work opened)
//              closed clean (no prompt)               Offered
//   marker     unreadable at the start, or its        set aside, taken by a start that can read both
//              backup is
//
// A quit signal (or the display gone) is a backup where the table allows one,
// then kill -9. A crash is kill -9 (its handler records only what the crash
// log's upload reads).
//
// tests/app/test_unsaved_work_end.cpp walks this table with the program in
// child processes and kill -9; tests/models/works/test_unsaved_work_keeper.cpp
// holds the rules one by one, and the restore decision as a table.
//
// Threads: every call takes the keeper's lock; the start, the answers, the
// opens and the editor's calls are made on the UI thread, the save's steps
// and the backups' landing on the pool.

#include <QDateTime>
#include <QHash>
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

    // Edits the recovery question offers, as it names them.
    struct Offer {
        int work_id = 0;
        // The backup that holds them: the offer's own name.
        QString backup;
        // The project file that would hold them; empty for a work never saved.
        QString file;
        EditStamp edits;
        // When the backup was last written.
        QDateTime edited;
    };

    // What "确定" does with an offered backup, given what its work's listed
    // file holds.
    enum class RestoreStep {
        kOpenFile,              // the file holds every edit of the backup: opened as it is
        kWriteOverFile,         // the backup is written over the file, then opened
        kWithoutFileNeverSaved, // a work never saved: opened without a file
        kWithoutFileSavedSince, // the file was saved since by another run: it stays, the edits open without a file
    };
    // `backup`, `backup_base`: the states the backup holds and started from;
    // `file`: the listed file (empty: none); `file_stamp`: what it holds,
    // when it could be read (else null).
    static RestoreStep PlanRestore(const EditStamp& backup, const EditStamp& backup_base, const QString& file,
                                   const EditStamp* file_stamp);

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
    // The work's first backup, "<id>.vynp3".
    QString BackupPath(int work_id) const;

    // ---- The start and the question (UI thread) ----
    // Takes what the last runs left, once, before anything is asked: the
    // list kept, the markers (the one of the last run first) whose backup
    // holds edits their file does not, and what earlier starts set aside.
    // Offers whose backup is gone, or whose file holds the offered edits, are
    // struck. The list is written, then the markers taken go (a failed write
    // keeps them for the next start). An older program's question
    // (cl_latest_crash_work_id on `hub`) joins the list once, when there is
    // no list yet. Returns Offered().
    QList<int> TakePending(ModelProvider* hub = nullptr);
    // The offers, newest first (a work twice when two of its runs left
    // edits), but those whose backup could not be read at the start. An
    // offer whose backup is gone is struck.
    QList<int> Offered();
    QList<Offer> Offers();
    // The offers an open of work `work_id` (0: not a listed work) or of the
    // project file `file` asks first, newest first: those not held by an
    // open session.
    QList<Offer> OffersFor(int work_id, const QString& file);
    // Some offer names the work, asked or not (its id stays taken).
    bool IsOffered(int work_id) const;
    // "取消": the edits of `backup` are no longer offered. The backup stays.
    void Decline(const QString& backup);

    // ---- Sessions (the works centre, UI thread) ----
    // A work opened from its file (or new), whose file holds `base`, named
    // `file` (empty: none): its new session (a random number; no edits yet).
    EditStamp Open(int work_id, const EditStamp& base, const QString& file);
    // A work restored from the offered `backup` holding `held`. `file_holds`:
    // the restore wrote them into the work's file `file`: no longer offered.
    // Else the session holds them (Restored) until saved or given up, and
    // its backups go into that backup.
    EditStamp OpenRestored(int work_id, const EditStamp& base, const QString& file, const QString& backup,
                           const EditStamp& held, bool file_holds);
    // One more edit of the session (the undo stack moved).
    void Edited(quint64 session);
    // The session's state now, and the state its file holds; empty when it
    // is not open.
    EditStamp Edits(quint64 session) const;
    EditStamp Base(quint64 session) const;
    // A new work's first save gave it its lasting id.
    void Renumbered(quint64 session, int work_id);
    // The editor leaves the session (another work takes its place, or the
    // end). Closed with unsaved edits, after the save prompt's "不保存": the
    // marker no longer names it, and the offer it holds is declined.
    void Close(quint64 session);

    // ---- Backups ----
    // Where the session's backups go.
    QString BackupPathOf(quint64 session) const;
    // Whether a backup of the session may be written now: always, but for a
    // branch of its own without unsaved edits (it would only copy the file).
    bool MayBackUp(quint64 session) const;
    // A backup of the session in state `copy` is on the disk (any thread).
    // The offer it holds names it from now on.
    void BackedUp(const EditStamp& copy);

    // ---- The editor (UI thread) ----
    // The open work `work_id` has unsaved edits (0: none has): the marker
    // names its session from its present state on. Named again within its
    // session, the first unsaved edit stays the one marked.
    void Follow(int work_id);
    void Follow(const Mark& mark);
    // "不保存" at the save prompt on the way out: the marker goes, and the
    // offer the marked session holds is declined.
    void GiveUp();

    // ---- A save (its own thread) ----
    // The two steps of a save of session `saved.session` that makes `file`
    // the work's own, each after every write asked before. Before the file is
    // put in place: the marker and the offer the session holds name `file`.
    // Once the file is on the disk: the marker names only edits made after
    // the save, that offer goes, and the session's file holds `saved`.
    void SavingTo(const EditStamp& saved, const QString& file);
    void Saved(const EditStamp& saved, const QString& file);

    // The work the marker names now (0: none), and its state.
    Mark Marked() const;
    // Waits at most `msec` until every write asked before is done.
    static bool WaitForWrites(int msec);

private:
    struct Entry {
        // As the list holds it: the work, the state of the edits offered
        // (its backup's, or a save's that holds them), the file that would
        // hold them, the branch.
        Mark record;
        // The open session that holds the offered edits; 0 while none does.
        quint64 holder = 0;
        // Its backup could not be read at the start: kept, not asked.
        bool unread = false;
    };
    struct Session {
        int work_id = 0;
        EditStamp edits;
        EditStamp base;
        QString file;
        quint64 branch = 0;
        quint64 order = 0;  // opened after every session of a lower number
    };
    // What a start found in one marker.
    enum class MarkerFinding { kOffer, kNothing, kSetAside, kDamaged };

    // Caller holds mutex_.
    int Find(const QString& backup) const;
    int FindHeld(quint64 session) const;
    bool BranchTaken(int work_id, quint64 branch, quint64 session) const;
    quint64 ChooseBranch(int work_id, quint64 session) const;
    QString PathOf(const Mark& record) const;
    Offer Describe(const Entry& entry) const;
    void RemoveOffer(int index, const QString& why);
    void OffersChanged();
    void MarkerChanged();
    quint64 NewSession() const;
    void StartSession(quint64 session, int work_id, const EditStamp& base, const QString& file, quint64 branch);
    // Writes what changed since the last write; on the writer's turn.
    void WriteChanges();

    // The start.
    MarkerFinding FindInMarker(const QString& path, Mark* offer, Mark* reserved) const;
    bool StillOffered(const Mark& record, bool* unread) const;
    QString SetAside(const QString& path) const;
    QStringList SetAsideFiles(const QString& base_name) const;

    const QString folder_;
    mutable QMutex mutex_;
    QList<Entry> offers_;
    // Branches of set-aside markers: their backups are not written over.
    QList<Mark> reserved_;
    // A set-aside marker or list could not be read: any work's backups may
    // hold offered edits, so every session writes a branch of its own.
    bool unknown_set_aside_ = false;
    QHash<quint64, Session> sessions_;
    quint64 sessions_opened_ = 0;
    Mark marked_;
    QDateTime marked_at_;
    // Bumped on each change; the versions last written.
    quint64 offers_version_ = 0;
    quint64 marker_version_ = 0;
    quint64 offers_written_ = 0;
    quint64 marker_written_ = 0;
};

}  // namespace vynoa
