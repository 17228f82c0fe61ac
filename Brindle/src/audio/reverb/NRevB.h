#pragma once
// The plate's dense comb reverberator (eighteen combs per channel, true
// allpasses) with its output damping; see CombReverbB and
// DampedReverberator.

#include "audio/reverb/DampedReverberator.h"
#include "audio/reverb/stages/CombReverbB.h"

namespace audio::plate {

class NRevB : public DampedReverberator<reverb::CombReverbB> {};

}  // namespace audio::plate
