/*
 * Binds the wave synthesis step to the shared RunSynthesisStep, with wave_reply_ as the reply's
 * destination and CheckWaveReply as its check.
 */
#include "models/rendering/plugins/wr_request_wave_data_plugin.h"

#include "ai/engine/synth_util.h"
#include "models/rendering/SynthesisReplyCheck.h"
#include "models/rendering/SynthesisRequestStep.h"

namespace vynoa {

void WRRequestWaveDataPlugin::Request(RenderingState& state, const std::shared_ptr<RenderingState::Stub>& stub,
                 const FragmentPtr& fragment, SynthesisError& error) const {
    // A function-local static, so concurrent first calls construct it once and later calls reuse
    // it.
    static const SynthesisStepSpec<ZR::Singing::SingingRequest, ZR::Singing::WaveReply> kSpec{
        &FragmentFeature::wave_reply_, &BuildSingingRequest, &RenderingState::Stub::FetchWave, &CheckWaveReply, kBuildError, kCallError, false, false};
    RunSynthesisStep(state, stub, fragment, kSpec, error);
}

}  // namespace vynoa
