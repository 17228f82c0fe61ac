/*
 * Supplies the base metadata step to RunSynthesisStep: where the reply is stored, how the request
 * is built, which stub call sends it and how the reply is checked.
 */
#include "models/rendering/plugins/wr_request_base_meta_data_plugin.h"

#include "ai/engine/synth_util.h"
#include "models/rendering/SynthesisReplyCheck.h"
#include "models/rendering/SynthesisRequestStep.h"

namespace vynoa {

void WRRequestBaseMetaDataPlugin::Request(RenderingState& state, const std::shared_ptr<RenderingState::Stub>& stub,
                 const FragmentPtr& fragment, SynthesisError& error) const {
    // Initialised once even when pool threads arrive together. Its last two fields are false,
    // unlike in the addition step.
    static const SynthesisStepSpec<ZR::Singing::SingingBaseMetadataRequest, ZR::Singing::MetadataReply> kSpec{
        &FragmentFeature::base_reply_, &BuildBaseMetadataRequest, &RenderingState::Stub::FetchBaseMetadataInput, &CheckBaseReply, kBuildError, kCallError, false, false};
    RunSynthesisStep(state, stub, fragment, kSpec, error);
}

}  // namespace vynoa
