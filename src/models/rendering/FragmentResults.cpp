#include "models/rendering/FragmentResults.h"

#include "ai/data/FragmentFeature.h"
#include "ai/engine/synth_util.h"
#include "works/bean/Work.h"

#include "fastspeech_singing.pb.h"

#include <vector>

namespace vynoa {

void WriteBaseResult(Work& work, const FragmentFeature& fragment) {
    const auto& reply = fragment.base_reply_;
    if (!reply) {
        return;
    }
    const std::vector<float> f0s(reply->f0s().begin(), reply->f0s().end());
    work.SetBaseParameter(fragment.ToSpan(), f0s, PredictedPhoneStarts(reply.get()));
}

void WriteAdditionResult(Work& work, const FragmentFeature& fragment) {
    const auto& reply = fragment.addition_reply_;
    if (!reply) {
        return;
    }
    const std::vector<float> pows(reply->pows().begin(), reply->pows().end());
    work.SetAdditionParameter(fragment.ToSpan(), pows);
}

void RemoveResults(Work& work, const FragmentFeature& fragment) {
    const FragmentSpan span = fragment.ToSpan();
    work.RemoveBaseParameter(span);
    work.RemoveAdditionParameter(span);
}

}  // namespace vynoa
