#include "audio/reverb/stages/OnePoleFilter.h"

#include <cmath>

namespace audio::reverb {

void OnePoleFilter::setLowPass(double hz, double sampleRate)
{
    highPass_ = false;
    design(hz, sampleRate);
}

void OnePoleFilter::setHighPass(double hz, double sampleRate)
{
    highPass_ = true;
    design(hz, sampleRate);
}

void OnePoleFilter::design(double hz, double sampleRate)
{
    if (!std::isfinite(hz) || !(sampleRate > 0.0)) {
        return;
    }
    hz_ = hz;
    if (hz <= 0.0) {
        a_ = 0.0f;  // low-pass: silence; high-pass: everything passes
    } else if (hz >= 0.5 * sampleRate) {
        a_ = 1.0f;  // low-pass: everything passes; high-pass: silence
    } else {
        // Matched pole: the 3 dB point sits at `hz` for cut-offs well below
        // the rate.
        a_ = float(1.0 - std::exp(-2.0 * M_PI * hz / sampleRate));
    }
}

}  // namespace audio::reverb
