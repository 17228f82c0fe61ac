#pragma once
// Puts an unfinished fragment on the waiting list of a task type.

#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WREnqueueTaskPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_enqueue_task_plugin";

    // Appends the fragment to the waiting list of `task_type` unless it holds
    // all three replies (whatever the type) or its hash id already waits or
    // runs under that type. Rendering mutex held.
    void EmitFragmentToTaskQueue(int task_type, WaitingLists& waiting, RunningSets& running,
                                 const FragmentPtr& fragment);
    // A fragment with the hash id waits or runs under the task type (the
    // type's list and set are created empty when absent).
    bool IsInPool(int task_type, WaitingLists& waiting, RunningSets& running, quint64 hash_id);
};

}  // namespace vynoa
