#pragma once
// WRRequestAdditionMetaDataPlugin4

#include "models/rendering/RenderingState.h"
#include "models/rendering/SynthesisCall.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRRequestAdditionMetaDataPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_request_addition_meta_data_plugin";
    static constexpr int kBuildError = 23;
    static constexpr int kCallError = 24;

    // Fills the fragment's addition_reply_ unless it is there. Pool thread, without
    // the rendering mutex (the step takes it to read and to store).
    void Request(RenderingState& state, const std::shared_ptr<RenderingState::Stub>& stub,
                 const FragmentPtr& fragment, SynthesisError& error) const;
};

}  // namespace vynoa
