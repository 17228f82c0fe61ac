#pragma once
// Interrupts all rendering work.

#include <atomic>

#include "models/rendering/RenderingState.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRShutdownPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_shutdown_plugin";

    // Sets the interrupt flag (running tasks stop at their next check) and
    // empties every waiting list and running set. Rendering mutex held; the
    // flag stays set until the next singing or parameter pass.
    void Shutdown(WaitingLists& waiting, RunningSets& running, std::atomic<bool>& interrupted);
};

}  // namespace vynoa
