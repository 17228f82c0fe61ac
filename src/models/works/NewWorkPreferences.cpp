/*
 * Reads stored preferences over a struct that already holds the defaults, so a number failing its
 * WorkLimits check leaves its default in place.
 */
#include "models/works/NewWorkPreferences.h"

#include "models/provider/ModelProvider.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

NewWorkPreferences NewWorkPreferences::Read(const ModelProvider* settings) {
    NewWorkPreferences read;
    if (!settings) {
        return read;
    }
    const double bpm = settings->GetDoubleValue(kGroup, kBpmKey, kDefaultBpm);
    if (WorkLimits::IsBpm(bpm)) {
        read.bpm = bpm;
    }
    const int beat_x = settings->GetIntValue(kGroup, kBeatXKey, kDefaultBeat);
    if (WorkLimits::IsBeatNumerator(beat_x)) {
        read.beat_x = beat_x;
    }
    // Checked apart from the numerator: a stored 3 and 5 give 3/4, since 5 is no allowed
    // denominator.
    const int beat_y = settings->GetIntValue(kGroup, kBeatYKey, kDefaultBeat);
    if (WorkLimits::IsBeatDenominator(beat_y)) {
        read.beat_y = beat_y;
    }
    read.tone = settings->GetStringValue(kGroup, kToneKey, read.tone);
    return read;
}

}  // namespace vynoa
