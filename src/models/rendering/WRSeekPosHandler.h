#pragma once
// Request type 2: the play position moved ("play_pos", seconds); the waiting
// lists are re-sorted around it. Running tasks go on; nothing is posted.

#include "models/rendering/RenderingHandlerInterface.h"

namespace vynoa {

class WRSeekPosHandler : public RenderingHandlerInterface {
public:
    void handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) override;
};

}  // namespace vynoa
