/*
 * Empties the caller's four containers in place, then has the services remove the audio and reset
 * the work stamp.
 */
#include "models/rendering/plugins/wr_release_plugin.h"

namespace vynoa {

void WRReleasePlugin::Release(PatternGroups& groups, WaitingLists& waiting, RunningSets& running, ReplyCache& cache) {
    cache.Clear();
    waiting.clear();
    running.clear();
    groups.clear();
    services_.RemoveAllFragments(-1, -1);
    services_.ResetWorkStamp();
}

}  // namespace vynoa
