/*
 * Moves fragments from the waiting lists onto pool threads. Each turn of run() checks the release
 * flag, then under state_.mutex either sleeps on the condition or moves one fragment into the
 * running sets and, after unlocking, starts its task. Shutdown needs WaitEnded first, so that no
 * new task can start, then ReleasePool for those already handed over.
 */
#include "models/rendering/WorkRenderingScheduler.h"

#include <QScopeGuard>

#include "models/module/ThreadHandOff.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/WRParameterTask.h"
#include "models/rendering/WRSingingTask.h"

namespace vynoa {

WorkRenderingScheduler::WorkRenderingScheduler(RenderingState& state, const WRPluginRegistry& plugins,
                                               ModelProvider* hub, QObject* parent)
    : QThread(parent), state_(state), plugins_(plugins), hub_(hub) {
    // The pool is wider than kRunningLimit, 15 threads against 6, so the count in the running sets
    // is what holds work back.
    pool_.setMaxThreadCount(kPoolThreads);
}

WorkRenderingScheduler::~WorkRenderingScheduler() {
    // Tasks borrow the provider's state: none may outlive the scheduler.
    ReleasePool(-1);
}

int WorkRenderingScheduler::PickFairType(const WaitingLists& waiting) {
    int type = -1;
    qsizetype longest = -1;
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        // Strictly greater, so a tie stays with the key reached first: lengths 4 and 4 give the
        // lower type, 4 and 5 the second.
        if (it.value().size() > longest) {
            type = it.key();
            longest = it.value().size();
        }
    }
    return type;
}

// Sums over all types, which share one limit: 4 singing and 2 parameter fragments make 6 and hold
// back both lists.
int WorkRenderingScheduler::RunningCount(const RunningSets& running) {
    int count = 0;
    for (const RunningSet& set : running) {
        count += static_cast<int>(set.size());
    }
    return count;
}

bool WorkRenderingScheduler::HasNoWaitingWork(const WaitingLists& waiting) {
    // A list emptied by takeFirst keeps its key, so the lists are tested one by one, not the map.
    for (const FragmentList& list : waiting) {
        if (!list.isEmpty()) {
            return false;
        }
    }
    return true;
}

QRunnable* WorkRenderingScheduler::CreateTask(int task_type, FragmentPtr fragment) const {
    switch (task_type) {
    case kSingingTask:
        return new WRSingingTask(state_, plugins_, hub_, std::move(fragment));
    case kParameterTask:
        return new WRParameterTask(state_, plugins_, hub_, std::move(fragment));
    default:
        return nullptr;
    }
}

void WorkRenderingScheduler::run() {
    // Whoever waits for this thread's end sees all it did (WaitEnded).
    const auto ended = qScopeGuard([this] { ThreadHandOff::Give(this); });
    WR_LOG("vynoa::WorkRenderingScheduler::run",
           QStringLiteral("6.0 Scheduler初始化，当前任务出队策略为：Fair Mode（出队公平）"));
    for (;;) {
        if (state_.released.load()) {
            WR_LOG("vynoa::WorkRenderingScheduler::run", QStringLiteral("Release Scheduler线程退出"));
            return;
        }
        std::unique_lock<std::mutex> lock(state_.mutex);
        if (HasNoWaitingWork(state_.waiting_lists) || RunningCount(state_.running_sets) >= kRunningLimit) {
            // The release sets its flag before it notifies under the mutex, so
            // the flag is seen here or the notification wakes the wait.
            if (!state_.released.load()) {
                state_.condition.wait(lock);
            }
            // Waking proves nothing by itself: the flag, the lists and the count are all checked
            // again.
            continue;
        }
        const int type = PickFairType(state_.waiting_lists);
        // Still under the lock of the check above, so the picked list cannot be empty, and nobody
        // holding the mutex finds the fragment in neither place.
        FragmentPtr fragment = state_.waiting_lists[type].takeFirst();
        state_.running_sets[type].insert(fragment->GetHash(), fragment);
        lock.unlock();
        if (QRunnable* task = CreateTask(type, std::move(fragment))) {
            // Made here, run on a thread of the pool.
            ThreadHandOff::Give(task);
            pool_.start(task, 0);
        }
    }
}

bool WorkRenderingScheduler::ReleasePool(int wait_ms) {
    pool_.clear();
    // On a timeout the hand-off below is skipped, since running tasks may still touch the state.
    if (!pool_.waitForDone(wait_ms)) {
        return false;
    }
    // Every task has handed back what it touched (WRRenderingTask::run).
    ThreadHandOff::Take(&state_);
    return true;
}

bool WorkRenderingScheduler::WaitEnded(QDeadlineTimer deadline) {
    if (!wait(deadline)) {
        return false;
    }
    ThreadHandOff::Take(this);
    return true;
}

void WorkRenderingScheduler::SlRelease() {
    ReleasePool(kReleaseWaitMs);
    WR_LOG("vynoa::WorkRenderingScheduler::SlRelease", QStringLiteral("Release Scheduler释放完成"));
}

}  // namespace vynoa
