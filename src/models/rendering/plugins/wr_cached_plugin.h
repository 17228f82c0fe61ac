#pragma once
// Fills a fragment from the reply cache during a pass and delivers what it
// holds but has not delivered yet.

#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRDeliveryTaskPlugin;
class Work;

class WRCachedPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_cached_plugin";

    // Waves go to the engine through `delivery` (not owned; a sibling in the
    // same registry).
    explicit WRCachedPlugin(const WRDeliveryTaskPlugin* delivery) : delivery_(delivery) {}

    // Each empty reply slot is filled from the cache under `cache_id`; a base
    // or addition reply not yet delivered is written to `work` (when given);
    // a fragment holding all three replies whose wave is not yet in the
    // engine hands it over. error_code becomes the wave's delivery error (11)
    // when the engine does not take it; the wave flag and audio id then stay
    // as they were. Rendering thread, rendering mutex held.
    void ReadCacheToFragment(ReplyCache& cache, const FragmentPtr& fragment, quint64 cache_id, int& error_code,
                             Work* work);

private:
    const WRDeliveryTaskPlugin* delivery_;
};

}  // namespace vynoa
