#pragma once
// Drops all rendering state and all synthesised audio (the open work was
// released, or the service endpoints changed).

#include "models/rendering/RenderingServices.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRReleasePlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_release_plugin";

    explicit WRReleasePlugin(RenderingServices services) : services_(std::move(services)) {}

    // Empties the reply cache, the waiting lists, the running sets and the
    // pattern groups, removes every AI-singer fragment from the audio engine
    // and resets the works centre's stamp. Rendering mutex held.
    void Release(PatternGroups& groups, WaitingLists& waiting, RunningSets& running, ReplyCache& cache);

private:
    RenderingServices services_;
};

}  // namespace vynoa
