#pragma once
// The works centre: owns the open work and the user's list of recent works.
// Every way of getting a work into the editor goes through OpenWork (a new
// work from the preferences, a work of the list, a project file, a template,
// a legacy file, a work restored from its automatic backup); it saves works,
// keeps the list in step with the local works database (reached only through
// the provider hub) and backs the open work up every 10 seconds.
//
// A recovery opens an offered backup as the unsaved work's keeper decides
// (UnsavedWorkKeeper::PlanRestore): written over the listed work's file,
// then opened; when the file cannot take it (a full disk, a read-only
// medium, a folder without rights, a later save of another run) the work
// opens without a file, as one never saved, and its load notice says why.
// The keeper holds every open work's editing session (its EditStamp), and
// decides what is offered and where each session's backups go; the centre
// tells it of every open, edit, restore, save and close. The backups are
// written by WorkBackups.

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "models/module/ProcessSingleton.h"
#include "models/records/UserWorkInfo.h"
#include "works/bean/EditStamp.h"

class QTimer;

namespace vynoa {

class ModelProvider;
class SingerCenter;
class UnsavedWorkKeeper;
class Work;
class WorkBackups;

// Threads. The centre lives on the UI thread (start-up creates it there).
// The public operations that change something run there (called from
// another thread they are passed to it); pool jobs on Qt's global thread
// pool do only the slow part (read, parse, build, write) and hand their
// result back with a queued call. So registration, every change of the open
// works, the backup timers, the works list and the current id, and every
// signal of the centre happen on the UI thread, in this order: the previous
// work is closed before SnOpenWorkSuccessByWorkCenter announces the next.
//
// The getters below the "any thread" line take the centre's lock, so
// rendering, playback and the jobs may call them while works open and
// close. GetCurrentWork returns a copy of the pointer: bind it by value or
// const reference.
//
// Saves and backups write a private deep copy made on the UI thread
// (CloneWork), never the live work the editors change. Each copy carries its
// session's EditStamp, so that a backup, a save and the unsaved work's
// marker can tell which holds the later state (see UnsavedWorkKeeper): a
// recovery never writes a backup over a file that holds all of its edits.
class UserWorkCenter : public QObject {
    Q_OBJECT
public:
    // The kind of an open request; any other value opens a new work.
    enum WorkOpenType {
        USER_WORK = 0,      // a work of the list, by database id
        NEW_WORK = 1,       // a new work from the preferences
        TEMPLATE_WORK = 2,  // a template's project file, opened as a new work
        FILE_WORK = 3,      // a project file by path (current or legacy format)
        RECOVER_WORK = 4,   // an offered backup (the path; empty: the first backup) of the work with that id
    };
    Q_ENUM(WorkOpenType)

    static UserWorkCenter* GetInstance();

    // The program's centre uses the process-wide hub, singer catalogue and
    // unsaved work's keeper; tests may build centres of their own on a hub
    // of their own (null `keeper`: the program's).
    UserWorkCenter(ModelProvider* hub, SingerCenter* singers, UnsavedWorkKeeper* keeper = nullptr);
    ~UserWorkCenter() override;

    // ---- UI thread ----
    // Opens: the outcome arrives as SnOpenWorkSuccessByWorkCenter or
    // SnOpenWorkFailByWorkCenter. The piano roll is cleared just before
    // another work replaces the open one; a failed open changes nothing (no
    // list entry, no row, the open work and the piano roll as they were).
    // Of opens asked for one after another, the last one asked for is the
    // work open in the end: one overtaken by a later request before its
    // outcome arrived gives no outcome (the later one answers).
    void OpenWork(WorkOpenType type, int work_id, QString path);
    void OpenWork(int type, int work_id, QString path) { OpenWork(static_cast<WorkOpenType>(type), work_id, path); }
    // The user gives up the open in flight (a file that does not answer): it
    // gives no outcome, as one overtaken by a later request, and the open
    // work stays as it is. A job still reading its file ends on its own and
    // its result is dropped; a restore writes nothing over the listed file
    // once given up. Nothing when no open runs.
    void AbandonOpen();
    // Saves (is_save_as false: the work's own path, or the chosen path of a
    // new work) or saves a copy elsewhere; the outcome arrives as
    // SnSaveWork2FileSuccessByWorkCenter or SnSaveWork2FileFailByWorkCenter.
    void SaveWork(int work_id, QString path, bool is_save_as);

    // The works list: answers with SnLoadUserWorkInfosSuccessByWorkCenter at
    // once when it is not empty, else asks the database (every time).
    void LoadUserWorkInfos();
    // Removes the first entry of each id (ids without one are skipped) and
    // asks the database to delete them all. Open works and files stay.
    void DeleteUserWorkInfos(QList<int> ids);
    // Changes the path of the entry with that id (and its row) at once; an
    // open work's own path stays. The database learns the new path only
    // after `moved_in`, the folders whose entries the move changed (the old
    // and the new name's), are synced on a pool thread: after a power cut it
    // never names a path the disk does not have. Of two moves in a row the
    // database keeps the later path.
    void UpdateWorkPath(int id, QString new_path, QStringList moved_in = QStringList());

    // Seconds between two backups: 10. Tests shorten it; takes effect for
    // works opened afterwards.
    void SetAutoBackupInterval(int msec);
    // The end that cannot ask (a quit signal): the open work's backup
    // written now, waiting at most `wait_ms` (a backup still being written
    // finishes first, so the file ends with this copy; a save that does not
    // answer does not hold it). Its timer stops: nothing rewrites the file
    // afterwards. False when no work is open, or the write failed or did not
    // end in time (logged).
    bool BackUpCurrentWorkNow(int wait_ms);

    // ---- any thread ----
    // Loads one project file on the calling thread; null on failure (a
    // warning names the reason).
    static std::shared_ptr<Work> ParseWorkFile(const QString& path);
    // The work shown in the editor; null while there is none.
    std::shared_ptr<Work> GetCurrentWork() const;
    // -1 while no work is current.
    int GetCurrentWorkId() const;
    // The project file of the open work with that id: empty for a work never
    // saved, or when no such work is open.
    QString GetWorkFilePath(int work_id) const;
    // A work with that id is open and has no project file yet.
    bool IsNewWork(int work_id) const;
    // A save (or a save as) of the open work makes the file it writes the
    // work's own: a plain save, and a save as of a work without a file of its
    // own (never saved, or restored without its file). Any other save as
    // writes a copy and leaves the work's file, list entry and state alone.
    bool SaveMakesWorkFile(int work_id, bool is_save_as) const;
    // Which state of the open work with that id is in memory (EditStamp):
    // its session, drawn when it opened, and the edits counted since; empty
    // when no such work is open. Edits are counted on every change of the
    // undo stack's position while the work is the current one.
    EditStamp GetEditStamp(int work_id) const;
    // Where the automatic backups of the open work with that id go (its
    // first backup, or a branch of its own: UnsavedWorkKeeper); empty when
    // no such work is open.
    QString GetBackupPath(int work_id) const;
    // The first automatic backup file of a work: "<id>.vynp3" in the backup folder.
    static QString GetAutoBackupPath(int work_id);
    static void GetAutoBackupPath(int work_id, QString& out) { out = GetAutoBackupPath(work_id); }
    static bool HasAutoBackup(int work_id);
    // The list entry with that id, or null. The entry's fields change on the
    // UI thread: read them there.
    std::shared_ptr<UserWorkInfo> GetUserWorkInfo(int id) const;
    // The works list as its readers know it, in its order: the entries that
    // have their database row (one still waiting for it is announced by
    // SnAddNewWorkInfoByWorkCenter once it has). Same reading rule.
    QList<std::shared_ptr<UserWorkInfo>> GetUserWorkInfos() const;
    // Clears the render stamp (rendering, when it is released). Nothing reads
    // the stamp.
    void ResetStamp() { render_stamp_.store(0); }
    // Waits until no pool job of this centre runs; false on timeout. Tests and
    // shut-down.
    bool WaitForJobs(unsigned long msec = ULONG_MAX) const;

signals:
    void SnLoadUserWorkInfosSuccessByWorkCenter(QList<std::shared_ptr<vynoa::UserWorkInfo>> user_work_list);
    // A new list entry got its row: a project file opened by path (after
    // its work opened), or a work saved for the first time.
    void SnAddNewWorkInfoByWorkCenter(int work_id, std::shared_ptr<vynoa::UserWorkInfo> new_work);
    // A list entry was refreshed and the list re-sorted.
    void SnWorkModifyTimeChanged();
    // A work became the current work; is_opened only when it was open already.
    void SnOpenWorkSuccessByWorkCenter(int work_id, std::shared_ptr<vynoa::Work> work_ptr, bool is_opened = false);
    void SnOpenWorkFailByWorkCenter(QString work_path, QString tips);
    void SnSaveWork2FileSuccessByWorkCenter(bool is_save_as);
    void SnSaveWork2FileFailByWorkCenter(QString file_path, QString tips, bool is_save_as);
    // Another work became current: closes this one.
    void SnRemoveWorkAutoBackupByWorkCenter(int work_id, bool is_remove);

public slots:
    // Stops the work's backups and, with is_remove, drops the work itself
    // (the keeper is told: a restored work closed after "不保存" is
    // declined). No file is touched: backups are never deleted.
    void SlCloseWorkById(int id, bool is_remove = true);

private slots:
    void SlLoadUserWorkInfosSuccess(QList<std::shared_ptr<vynoa::UserWorkInfo>> user_work_info_list);
    void SlInsertWorkInfoFail(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);
    void SlInsertWorkInfoSuccess(int new_id, int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> work_info_ptr);

private:
    friend class ProcessSingleton<UserWorkCenter>;
    UserWorkCenter();

    // An insert request on its way to the database: `sent` is the database's
    // own copy of `entry`, the list entry that receives the new id.
    struct PendingInsert {
        int temp_id = -1;  // the saved work's temporary id; -1 for a file opened by path
        std::shared_ptr<UserWorkInfo> sent;
        std::shared_ptr<UserWorkInfo> entry;
        std::shared_ptr<Work> loaded;  // a file opened by path: its work, loaded before the request
        quint64 open_request = 0;      // and the open request it answers
    };

    // Counts the pool jobs of this centre, so that it outlives them.
    class JobCounter {
    public:
        void Start();
        void Finish();
        bool Wait(unsigned long msec) const;

    private:
        // Standard primitives, whose hand-offs the thread sanitizer follows.
        mutable std::mutex mutex_;
        mutable std::condition_variable idle_;
        int running_ = 0;
    };

    // Runs `slow` on the global pool, then `done` with its result on the UI
    // thread (queued; dropped when the centre is gone).
    template <class Result>
    void RunJob(std::function<Result()> slow, std::function<void(Result)> done);
    void RunJob(std::function<void()> slow);
    // Runs `call` on the UI thread later (queued).
    void Post(std::function<void()> call);
    // True on the centre's own thread; otherwise queues `call` there.
    bool OnOwnThread(const std::function<void()>& call);

    // `request`: the number OpenWork gave the open; each step drops an open
    // that a later request has overtaken (Overtaken).
    void Dispatch(int type, int work_id, const QString& path, quint64 request);
    bool Overtaken(quint64 request, const QString& what) const;
    void CreateNewWork(quint64 request);
    void OpenUserWork(int id, const QString& path, quint64 request);
    // Loads the entry's file on the pool and opens it under `id`.
    void OpenListedFile(int id, const std::shared_ptr<UserWorkInfo>& entry, quint64 request);
    // Loads a project file the list does not hold; only a work that loaded
    // is listed (and opened once it has its row).
    void OpenUnlistedFile(const QString& path, quint64 request);
    void OpenTemplateWork(const QString& path, quint64 request);
    void OpenWorkFile(const QString& path, quint64 request);
    // `backup`: the offered backup's path (empty: the work's first backup).
    void RecoverWork(int id, const QString& backup, quint64 request);
    std::shared_ptr<Work> CreateDefaultWork() const;

    // What an open registers: a restored work's backup, and whether its file
    // took it.
    struct Restore {
        QString backup;
        bool file_holds = false;
    };
    // Opens a session of the work (the keeper) and makes it the current work.
    void RegisterOpenWork(int id, const std::shared_ptr<Work>& work, const Restore* restored = nullptr);
    // One more edit of the current work (the undo stack moved).
    void CountEdit();
    // The open work's editing session (0: not open). Caller holds mutex_.
    quint64 SessionOf(const std::shared_ptr<Work>& work) const;
    quint64 SessionOfId(int work_id) const;
    void SetCurrentWorkId(int id);
    int NewTempId() const;

    // `loaded`: the work of a file opened by path, opened once the row exists.
    void AddNewWorkInfo(int work_temp_id, const QString& path, const std::shared_ptr<Work>& loaded = nullptr,
                        quint64 open_request = 0);
    void UpdateWorkInfo(const std::shared_ptr<Work>& work, const std::shared_ptr<UserWorkInfo>& entry);
    QStringList UpdateWorkInfoSingers(const std::shared_ptr<Work>& work) const;
    bool TakePendingInsert(const std::shared_ptr<UserWorkInfo>& sent, int work_temp_id, PendingInsert* out);
    // Caller holds mutex_.
    int FindUserWorkInfo(int id) const;
    bool IsPathInWorkList(const QString& path) const;
    void SortUserWorkInfos();

    ModelProvider* hub_;
    SingerCenter* singers_;
    UnsavedWorkKeeper* keeper_;

    // Written on the UI thread only, always under mutex_; read under it from
    // any thread.
    mutable QMutex mutex_;
    QList<std::shared_ptr<UserWorkInfo>> works_list_;
    QMap<int, std::shared_ptr<Work>> open_works_;
    int current_work_id_ = -1;
    // Per open work: its editing session, whose edits the keeper counts.
    QHash<const Work*, quint64> sessions_;

    // UI thread only.
    WorkBackups* backups_;
    QList<PendingInsert> pending_inserts_;
    // The number of the last open asked for (one more once it is given up);
    // read by a restore's job before it writes.
    std::atomic<quint64> open_requests_{0};

    std::atomic<qint64> render_stamp_{0};
    JobCounter jobs_;
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::Work>)
