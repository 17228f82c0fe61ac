#pragma once
// The one place where waiting fragments become running work: a thread that
// moves one fragment at a time from the waiting lists into the running sets
// (at most six running, the longer list first, singing on a tie) and starts
// its task on a pool of its own. It sleeps on the rendering condition while
// nothing can start; passes, finished tasks and the provider's release wake
// it.

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

class QRunnable;

namespace vynoa {

class ModelProvider;

class WorkRenderingScheduler : public QThread {
    Q_OBJECT
public:
    static constexpr int kRunningLimit = 6;
    static constexpr int kPoolThreads = 15;
    static constexpr int kReleaseWaitMs = 2000;

    WorkRenderingScheduler(RenderingState& state, const WRPluginRegistry& plugins, ModelProvider* hub,
                           QObject* parent = nullptr);
    ~WorkRenderingScheduler() override;

    // Fair Mode: the type with the longest waiting list; on equal lengths the
    // lower type. Only called when some list is not empty.
    static int PickFairType(const WaitingLists& waiting);
    static int RunningCount(const RunningSets& running);
    static bool HasNoWaitingWork(const WaitingLists& waiting);

    // A task for the type and fragment (null for an unknown type).
    QRunnable* CreateTask(int task_type, FragmentPtr fragment) const;

    // Drops tasks not yet started and waits for the running ones, at most
    // `wait_ms` (-1: without bound). True when none is left running.
    bool ReleasePool(int wait_ms = kReleaseWaitMs);
    // Tasks running now.
    int ActiveTasks() const { return pool_.activeThreadCount(); }
    // Waits for the thread's end (QThread::wait), at most until `deadline`.
    bool WaitEnded(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

signals:
    void SnRelease();

public slots:
    void SlRelease();

protected:
    void run() override;

private:
    RenderingState& state_;
    const WRPluginRegistry& plugins_;
    ModelProvider* hub_;
    QThreadPool pool_;
};

}  // namespace vynoa
