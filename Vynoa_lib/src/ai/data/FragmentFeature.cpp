/*
 * Works out a fragment's time range and frame count from its first and last syllables, limits its
 * fade windows and copies what the works model needs into a FragmentSpan. Nothing derived is
 * stored, so the results follow the syllable list.
 */
#include "ai/data/FragmentFeature.h"

#include "works/bean/note/CurveContainer.h"

#include <algorithm>
#include <cmath>

namespace vynoa {

double FragmentFeature::GetStartTime() const {
    return syllables.isEmpty() ? 0.0 : syllables.first()->GetStartTime();
}

double FragmentFeature::GetEndTime() const {
    return (syllables.isEmpty() ? 0.0 : syllables.last()->GetStartTime()) + kTail;
}

int FragmentFeature::GetFrameCount() const {
    // The extra 1 counts the frames at both ends: from -0.5 s to 1.3 s is 1.8 * 200 = 360 steps,
    // so 361 frames. Without syllables it is 61.
    return static_cast<int>(std::round((GetEndTime() - GetStartTime()) * kFramesPerSecond)) + 1;
}

const QList<float>& FragmentFeature::GetCurve(int type) const {
    // Static, so the returned reference stays valid when there are no curves.
    static const QList<float> kEmpty;
    return curves_ ? static_cast<const CurveContainer&>(*curves_).GetCurve(type) : kEmpty;
}

void FragmentFeature::SetHeadFade(double start, double end) {
    if (start < end) {
        fade_start1 = start;
        fade_end1 = std::min(end, start + kMaxFade);
    }
}

void FragmentFeature::SetTailFade(double start, double end) {
    if (start < end) {
        fade_start2 = start;
        // A window from 1.0 to 1.2 ends at about 1.05.
        fade_end2 = std::min(end, start + kMaxFade);
    }
}

FragmentSpan FragmentFeature::ToSpan() const {
    FragmentSpan span;
    span.pattern_id = pattern_id_;
    span.pattern_start_tick = real_pos_;
    span.pattern_length = real_dur_;
    span.start_time = GetStartTime();
    span.end_time = GetEndTime();
    span.syllables.reserve(syllables.size());
    for (const auto& syllable : syllables) {
        span.syllables.append({syllable->GetStartTime(), syllable->IsSilence(), syllable->note_});
    }
    return span;
}

}  // namespace vynoa
