#include "audio/reverb/stages/DCBlocker.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

void DCBlocker::setCutoff(double hz, double sampleRate)
{
    if (!std::isfinite(hz) || !(sampleRate > 0.0)) {
        return;
    }
    // At 0 Hz the pole would sit on the unit circle and rounding errors
    // would wander without bound.
    hz_ = std::clamp(hz, 0.5, 0.25 * sampleRate);
    r_ = float(std::exp(-2.0 * M_PI * hz_ / sampleRate));
}

}  // namespace audio::reverb
