#pragma once
// The denser member of the comb family (see CombReverb): eighteen combs per
// channel instead of six, six diffusers before the low-pass instead of
// three, true Schroeder allpasses (flat, so no metallic colour), and an
// outer allpass whose loop holds the two output diffusers, which smears the
// tail's onset further. Same setters, same behaviour otherwise.

#include "audio/reverb/stages/CombReverb.h"

namespace audio::reverb {

class CombReverbB : public CombReverb {
public:
    CombReverbB();
};

}  // namespace audio::reverb
