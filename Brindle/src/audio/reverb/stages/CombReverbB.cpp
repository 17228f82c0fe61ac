#include "audio/reverb/stages/CombReverbB.h"

namespace audio::reverb {

namespace {

// The classic six combs and twelve more between 33 and 84 ms, none in a
// simple ratio to another, so the modes of the sum spread evenly.
constexpr double kCombs[] = {0.05589, 0.06244, 0.07281, 0.08007, 0.08779, 0.09356,
                             0.03347, 0.03761, 0.04133, 0.04421, 0.04723, 0.05039,
                             0.05347, 0.05903, 0.06571, 0.06829, 0.07573, 0.08363};
constexpr double kDiffusers[] = {0.01353, 0.00971, 0.00613, 0.00441, 0.00283, 0.00144};
constexpr double kOutputLeft[] = {0.00230, 0.00168};
constexpr double kOutputRight[] = {0.00207, 0.00157};
constexpr double kOuterSeconds = 0.01129;

}  // namespace

// Three times the combs: the sum is scaled by about 1/sqrt(3) more to keep
// the classic stage's level.
CombReverbB::CombReverbB()
    : CombReverb({kCombs, 18, kDiffusers, 6, kOutputLeft, kOutputRight, kOuterSeconds, true, 0.063f})
{
}

}  // namespace audio::reverb
