#pragma once
// WRRequestBaseMetaDataPlugin4

#include "models/rendering/RenderingState.h"
#include "models/rendering/SynthesisCall.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRRequestBaseMetaDataPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_request_base_meta_data_plugin";
    static constexpr int kBuildError = 21;
    static constexpr int kCallError = 22;

    // Fills the fragment's base_reply_ unless it is there. Pool thread, without
    // the rendering mutex (the step takes it to read and to store).
    void Request(RenderingState& state, const std::shared_ptr<RenderingState::Stub>& stub,
                 const FragmentPtr& fragment, SynthesisError& error) const;
};

}  // namespace vynoa
