#pragma once
// Delivers a finished fragment: the predicted pitch, consonant lengths and
// power into the open work, the replies into the reply cache and, for
// singing, the decoded wave to the audio engine.

#include <memory>

#include "models/rendering/RenderingServices.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace audio {
class Fragment;
}

namespace vynoa {

class WRDeliveryTaskPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_delivery_task_plugin";
    // The error code of a wave the audio engine did not take (refused, or
    // audio without samples).
    static constexpr int kEngineRefusedError = 11;

    explicit WRDeliveryTaskPlugin(RenderingServices services) : services_(std::move(services)) {}

    // Delivers the fragment of a finished task of `task_type` (rendering
    // mutex held, on a pool thread):
    //  - a fragment no longer current (its pattern's group is gone, has other
    //    engine ids, or holds no fragment of its hash id) leaves the running
    //    set and nothing is delivered;
    //  - a fragment no longer running (an interrupt or release cleared the
    //    set) delivers nothing;
    //  - otherwise it leaves the running set, its base and addition replies
    //    are written to the open work and cached, and for singing its wave
    //    goes to the engine and the cache unless it was delivered before.
    // `decoded` is the wave already decoded outside the mutex, or null.
    void Deliver(int task_type, const PatternGroups& groups, RunningSet& running, ReplyCache& cache,
                 const FragmentPtr& fragment, int& error_code,
                 std::shared_ptr<audio::Fragment> decoded = nullptr);

    // Hands the fragment's wave (`decoded`, or decoded here) to the audio
    // engine and returns the engine's fragment id. Sets error_code to 11 and
    // returns -1 when there is no wave, it decodes to no samples or the
    // engine refuses it; leaves error_code alone otherwise.
    qint64 DeliverWave(const FragmentFeature& fragment, int& error_code,
                       std::shared_ptr<audio::Fragment> decoded = nullptr) const;

    // The fragment's wave decoded at the engine's rate into pattern time:
    // from its start to the start of its trailing silence, the fade windows
    // ended at the predicted start of phone 4 (head) and of phone count - 4
    // (tail), at most 0.05 s long. A window the base reply has no such phone
    // for keeps its split values. Null without a wave or while the engine is
    // released. Needs no lock when the caller holds its own reply pointers.
    std::shared_ptr<audio::Fragment> DecodeWave(const FragmentFeature& fragment) const;

private:
    RenderingServices services_;
};

}  // namespace vynoa
