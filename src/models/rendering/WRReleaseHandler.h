#pragma once
// Request type 5: the work was closed or replaced. Stops and drops all
// rendering work and everything rendered, then confirms with reply 3.

#include "models/rendering/RenderingHandlerInterface.h"

namespace vynoa {

class ModelProvider;

class WRReleaseHandler : public RenderingHandlerInterface {
public:
    explicit WRReleaseHandler(ModelProvider* hub) : hub_(hub) {}
    void handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) override;

private:
    ModelProvider* hub_;
};

}  // namespace vynoa
