#pragma once
// The open works' automatic backups. Every interval (10 seconds) a copy of
// an open work is made on the UI thread, where nothing edits the work
// meanwhile, stamped with its session's state (UnsavedWorkKeeper), and
// written on Qt's global pool into the backup the keeper names for that
// session; the keeper is told once it is on the disk. A backup the keeper
// does not allow is not written. The quit signal's end writes one at once
// and waits for it (BackUpNow).
//
// UI thread, but for WaitForWrites and the pool's own steps. The works
// centre owns one and starts a session's backups when its work opens.

#include <QHash>
#include <QObject>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "works/bean/EditStamp.h"

class QTimer;

namespace vynoa {

class UnsavedWorkKeeper;
class Work;

class WorkBackups : public QObject {
    Q_OBJECT
public:
    explicit WorkBackups(UnsavedWorkKeeper* keeper, QObject* parent = nullptr);
    // Waits for the writes it started: they hold it.
    ~WorkBackups() override;

    // Takes effect for backups started afterwards.
    void SetInterval(int msec);
    // Backs `work` up as session `session` every interval from now on (a
    // second call restarts the timer).
    void Start(const std::shared_ptr<Work>& work, quint64 session);
    // No more backups of the session (its work closed).
    void Stop(quint64 session);
    // The end that cannot ask (a quit signal): the session's backup written
    // now, waiting at most `wait_ms` (a backup still being written finishes
    // first, so the file ends with this copy). Its timer stops: nothing
    // rewrites the file afterwards. False when the keeper refuses it, or the
    // write failed or did not end in time (logged).
    bool BackUpNow(const std::shared_ptr<Work>& work, quint64 session, int wait_ms);
    // A deep copy of the work carrying the session's EditStamp and the state
    // its file holds, for a backup or a save.
    std::shared_ptr<Work> StampedCopy(const std::shared_ptr<Work>& work, quint64 session) const;
    // Waits until no write of this object runs; false on timeout. Any thread.
    bool WaitForWrites(unsigned long msec = ULONG_MAX) const;

private:
    struct Timed {
        std::shared_ptr<QTimer> timer;
        // The previous backup of the session is still being written.
        std::shared_ptr<std::atomic<bool>> writing;
    };

    void BackUp(const std::shared_ptr<Work>& work, quint64 session, const std::shared_ptr<std::atomic<bool>>& writing);
    // Writes the copy on the pool; `written` is set once it is on the disk.
    void Write(std::shared_ptr<Work> copy, const std::shared_ptr<std::atomic<bool>>& writing,
               const std::shared_ptr<std::atomic<bool>>& written);

    UnsavedWorkKeeper* keeper_;
    int interval_ms_ = 10000;
    QHash<quint64, Timed> timers_;

    // The writes under way (standard primitives, whose hand-offs the thread
    // sanitizer follows).
    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    int running_ = 0;
};

}  // namespace vynoa
