#pragma once
// The plate's classic comb reverberator (six combs per channel) with its
// output damping; see CombReverb and DampedReverberator.

#include "audio/reverb/DampedReverberator.h"
#include "audio/reverb/stages/CombReverb.h"

namespace audio::plate {

class NRev : public DampedReverberator<reverb::CombReverb> {};

}  // namespace audio::plate
