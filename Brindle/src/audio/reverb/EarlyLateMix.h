#pragma once
// The signal flow of the engines that feed early reflections into a late
// tail (hall, room), and their four levels:
//
//   er     = early reflections of src
//   lt     = late tail of (er × send + src)
//   output = in × dry + er × early + lt × late
//
// `src` is what the stages hear (the input itself, or the room's
// band-limited copy of it); `in` is what the dry path carries. A level of 0
// leaves its term out entirely.

#include "audio/reverb/stages/EarlyReflections.h"
#include "audio/reverb/stages/ReverbStage.h"

namespace audio {

struct EarlyLateMix {
    float dry = 0.0f;
    float early = 0.0f;
    float send = 0.2f;
    float late = 0.0f;

    // The stages' fixed setup: the vocal reflection pattern, both stages
    // wet only at 0 dB with their tails kept across changes, the
    // reflections' width, interaural delay and allpasses; lines sized for
    // the largest sizes and the tail's largest pre-delay at `rate`.
    static void setUpStages(double rate, reverb::EarlyReflections& earlyStage, double earlyMaxSize,
                            reverb::ReverbStage& lateStage, double lateMaxSize, double maxPreDelayMs);

    // Renders n frames; `out` may alias `in` (not `src`); `scratch` holds
    // 4 × n floats.
    void render(reverb::EarlyReflections& earlyStage, reverb::ReverbStage& lateStage, const float* inL,
                const float* inR, const float* srcL, const float* srcR, float* outL, float* outR, int n,
                float* scratch) const;
};

}  // namespace audio
