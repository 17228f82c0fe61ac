#pragma once
// The rendering task of the singing pass: base, addition and wave, then the
// wave to the audio engine.

#include "models/rendering/WRRenderingTask.h"

namespace vynoa {

class WRSingingTask : public WRRenderingTask {
public:
    WRSingingTask(RenderingState& state, const WRPluginRegistry& plugins, ModelProvider* hub, FragmentPtr fragment)
        : WRRenderingTask(kSingingTask, state, plugins, hub, std::move(fragment)) {}
};

}  // namespace vynoa
