#include "models/rendering/FragmentResults.h"

#include "ai/data/FragmentFeature.h"
#include "ai/engine/synth_util.h"
#include "works/bean/Work.h"

#include "fastspeech_singing.pb.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vynoa {

void WriteBaseResult(Work& work, const FragmentFeature& fragment) {
    const auto& reply = fragment.base_reply_;
    if (!reply) {
        return;
    }
    const std::vector<float> f0s(reply->f0s().begin(), reply->f0s().end());
    // The reply is untrusted: phone times past the first one that cannot lie
    // in the fragment (not finite, or a second outside it) are dropped, and
    // the notes from there on keep the consonant lengths they had.
    std::vector<double> phone_starts = PredictedPhoneStarts(reply.get());
    const double length = fragment.GetEndTime() - fragment.GetStartTime();
    const auto bad = std::find_if(phone_starts.begin(), phone_starts.end(), [length](double at) {
        return !std::isfinite(at) || at < -1.0 || at > length + 1.0;
    });
    phone_starts.erase(bad, phone_starts.end());
    work.SetBaseParameter(fragment.ToSpan(), f0s, phone_starts);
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
