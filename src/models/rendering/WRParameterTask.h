#pragma once
// The rendering task of the parameter pass: base and addition only; its
// delivery writes the work and leaves the audio engine alone.

#include "models/rendering/WRRenderingTask.h"

namespace vynoa {

class WRParameterTask : public WRRenderingTask {
public:
    WRParameterTask(RenderingState& state, const WRPluginRegistry& plugins, ModelProvider* hub, FragmentPtr fragment)
        : WRRenderingTask(kParameterTask, state, plugins, hub, std::move(fragment)) {}
};

}  // namespace vynoa
