/*
 * Describes the addition metadata step as a table of reply member, request builder, stub call,
 * reply check and error codes, and leaves the work to RunSynthesisStep.
 */
#include "models/rendering/plugins/wr_request_addition_meta_data_plugin.h"

#include "ai/engine/synth_util.h"
#include "models/rendering/SynthesisReplyCheck.h"
#include "models/rendering/SynthesisRequestStep.h"

namespace vynoa {

void WRRequestAdditionMetaDataPlugin::Request(RenderingState& state, const std::shared_ptr<RenderingState::Stub>& stub,
                 const FragmentPtr& fragment, SynthesisError& error) const {
    // Built once, on the first call, and then shared read-only by the pool threads.
    static const SynthesisStepSpec<ZR::Singing::SingingAdditionMetadataRequest, ZR::Singing::MetadataReply> kSpec{
        &FragmentFeature::addition_reply_, &BuildAdditionMetadataRequest, &RenderingState::Stub::FetchAdditionMetadata, &CheckAdditionReply, kBuildError, kCallError, true, true};
    RunSynthesisStep(state, stub, fragment, kSpec, error);
}

}  // namespace vynoa
