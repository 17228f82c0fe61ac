/*
 * Runs one repeating timer per session; each tick deep-copies the work on the UI thread and passes
 * the copy to Qt's global pool, which saves it under the path the keeper names. Two pieces of
 * state keep the writes in order: a flag per started session makes a tick skip while that timer's
 * earlier write runs, and running_, guarded by mutex_, counts the writes of all sessions so that
 * WaitForWrites can sleep until it is zero. BackUpNow goes through the same Write, but passes a
 * flag of its own to learn the result.
 */
#include "models/works/WorkBackups.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "models/log/AppLogLine.h"
#include "models/module/ThreadHandOff.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

namespace vynoa {
namespace {

const QString kBackupFailed = QStringLiteral("自动备份失败：");

void Warn(const QString& text) {
    qWarning().noquote() << APP_LOG_LINE("LOG_CAT_WORK", text);
}

}  // namespace

WorkBackups::WorkBackups(UnsavedWorkKeeper* keeper, QObject* parent) : QObject(parent), keeper_(keeper) {}

WorkBackups::~WorkBackups() {
    for (const Timed& timed : std::as_const(timers_)) {
        timed.timer->stop();
    }
    // The pool steps use this, mutex_ and idle_, so the object must outlive them; the wait
    // therefore has no limit.
    WaitForWrites(ULONG_MAX);
}

void WorkBackups::SetInterval(int msec) {
    // A QTimer with interval 0 fires on every pass of the event loop, so 1 ms is the floor: 0 or
    // -5 becomes 1.
    interval_ms_ = std::max(1, msec);
}

void WorkBackups::Start(const std::shared_ptr<Work>& work, quint64 session) {
    Stop(session);
    Timed timed;
    timed.timer = std::make_shared<QTimer>();
    timed.timer->setInterval(interval_ms_);
    // Shared, because a write may finish after Stop has dropped the Timed entry and must still
    // have a flag to clear.
    timed.writing = std::make_shared<std::atomic<bool>>(false);
    // The timer holds the work only weakly: a closed work is not kept alive
    // by its timer.
    const std::weak_ptr<Work> held = work;
    connect(timed.timer.get(), &QTimer::timeout, this, [this, held, session, writing = timed.writing] {
        if (const std::shared_ptr<Work> open = held.lock()) {
            BackUp(open, session, writing);
        }
    });
    timed.timer->start();
    timers_.insert(session, timed);
}

void WorkBackups::Stop(quint64 session) {
    // For an unknown session take returns an empty Timed, hence the null check. A write already
    // handed to the pool is not cancelled.
    const Timed timed = timers_.take(session);
    if (timed.timer) {
        timed.timer->stop();
    }
}

std::shared_ptr<Work> WorkBackups::StampedCopy(const std::shared_ptr<Work>& work, quint64 session) const {
    std::shared_ptr<Work> copy = CloneWork(work);
    if (session != 0) {
        copy->SetEditStamp(keeper_->Edits(session));
        copy->SetBaseStamp(keeper_->Base(session));
    }
    return copy;
}

void WorkBackups::BackUp(const std::shared_ptr<Work>& work, quint64 session,
                         const std::shared_ptr<std::atomic<bool>>& writing) {
    if (!keeper_->MayBackUp(session)) {
        return;
    }
    // exchange tests and sets in one step. It comes after the keeper's check so that a refused
    // tick leaves the flag clear; left set, it would block every later tick of this timer.
    if (writing->exchange(true)) {
        return;  // the previous backup of this work is still being written
    }
    Write(StampedCopy(work, session), writing, nullptr);
}

void WorkBackups::Write(std::shared_ptr<Work> copy, const std::shared_ptr<std::atomic<bool>>& writing,
                        const std::shared_ptr<std::atomic<bool>>& written) {
    // Stamp and path are read before the copy is moved into the pool step. The path follows the
    // session in the copy's own stamp, not a parameter.
    const EditStamp stamp = copy->GetEditStamp();
    const QString path = keeper_->BackupPathOf(stamp.session);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the hand-off: a WaitForWrites right after Write must not find zero just
        // because the pool has not begun.
        ++running_;
    }
    ThreadHandOff::Start(
        QThreadPool::globalInstance(),
        [this, copy = std::move(copy), path, stamp, writing, written]() mutable {
            if (ProjectFileManager().SaveProjectFile(copy, path)) {
                // Once it is on the disk.
                keeper_->BackedUp(stamp);
                if (written) {
                    written->store(true);
                }
            } else {
                Warn(kBackupFailed + path);
            }
            copy.reset();  // freed here, not on the UI thread
            if (writing) {
                writing->store(false);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // Comes last, so written is already set when a waiter wakes. With two writes under
            // way, 2 to 1 wakes nobody and 1 to 0 wakes all. Notifying under the lock keeps the
            // destructor from destroying idle_ during the call.
            if (--running_ == 0) {
                idle_.notify_all();
            }
        },
        0);
}

bool WorkBackups::BackUpNow(const std::shared_ptr<Work>& work, quint64 session, int wait_ms) {
    QElapsedTimer clock;
    clock.start();
    const auto timed = timers_.constFind(session);
    if (timed != timers_.cend()) {
        timed->timer->stop();
    }
    const QString path = keeper_->BackupPathOf(session);
    if (!keeper_->MayBackUp(session)) {
        Warn(kBackupFailed + path + QStringLiteral(" (a branch of its own without unsaved edits)"));
        return false;
    }
    if (!WaitForWrites(static_cast<unsigned long>(std::max(0, wait_ms)))) {
        Warn(kBackupFailed + path + QStringLiteral(" (earlier backups still being written)"));
        return false;
    }
    auto written = std::make_shared<std::atomic<bool>>(false);
    // No writing flag is needed, as the session's timer is stopped.
    Write(StampedCopy(work, session), nullptr, written);
    // Both waits share one budget: with wait_ms 3000 and 1200 ms already gone, 1800 are left. On a
    // timeout the write itself still goes on in the pool.
    const qint64 left = std::max<qint64>(0, wait_ms - clock.elapsed());
    if (!WaitForWrites(static_cast<unsigned long>(left)) || !written->load()) {
        Warn(kBackupFailed + path);
        return false;
    }
    qInfo().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("backup written: ") + path);
    return true;
}

bool WorkBackups::WaitForWrites(unsigned long msec) const {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto idle = [this] { return running_ == 0; };
    // Handled apart, since adding so many milliseconds to the clock's time can overflow.
    if (msec == ULONG_MAX) {
        idle_.wait(lock, idle);
        return true;
    }
    // wait_for returns the predicate's value, so 0 ms simply asks whether the count is zero now.
    return idle_.wait_for(lock, std::chrono::milliseconds(msec), idle);
}

}  // namespace vynoa
