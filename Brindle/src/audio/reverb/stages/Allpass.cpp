/*
 * Keeps the gain within ±0.98 and caches 1 - g² for step(), ignoring non-finite values.
 */
#include "audio/reverb/stages/Allpass.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

void Allpass::setFeedback(float g)
{
    if (std::isfinite(g)) {
        g_ = std::clamp(g, -kMaxFeedback, kMaxFeedback);
        oneMinusG2_ = 1.0f - g_ * g_;
    }
}

}  // namespace audio::reverb
