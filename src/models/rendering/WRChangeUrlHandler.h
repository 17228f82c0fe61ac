#pragma once
// Request type 3: the synthesis endpoints changed ("base_meta_url",
// "addition_meta_url", "wave_url"). Stops and drops all rendering work and
// everything rendered, then gives each named call a new channel (TLS unless
// the target is loopback) and stub; an absent key keeps its stub.

#include "models/rendering/RenderingHandlerInterface.h"

namespace vynoa {

class WRChangeUrlHandler : public RenderingHandlerInterface {
public:
    void handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) override;
};

}  // namespace vynoa
