/*
 * Raises the interrupt flag, then empties the lists and sets but keeps their task type entries. A
 * task still in flight finds its hash gone in WRDeliveryTaskPlugin::Deliver.
 */
#include "models/rendering/plugins/wr_shutdown_plugin.h"

#include "models/rendering/RenderingLog.h"

namespace vynoa {

void WRShutdownPlugin::Shutdown(WaitingLists& waiting, RunningSets& running, std::atomic<bool>& interrupted) {
    interrupted.exchange(true);
    for (FragmentList& list : waiting) {
        list.clear();
    }
    for (RunningSet& set : running) {
        set.clear();
    }
    WR_LOG("vynoa::WRShutdownPlugin::Shutdown", QStringLiteral("开始打断任务：打断全部"));
}

}  // namespace vynoa
