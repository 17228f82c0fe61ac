/*
 * Resets the loop and bounds its coefficients; non-finite values are ignored, since one would stay
 * in the recursion of step() until clear().
 */
#include "audio/reverb/stages/DampedComb.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

void DampedComb::clear()
{
    delay_.clear();
    state_ = 0.0f;
}

void DampedComb::setFeedback(float g)
{
    if (std::isfinite(g)) {
        feedback_ = std::clamp(g, -kMaxFeedback, kMaxFeedback);
    }
}

void DampedComb::setDamp(float damp)
{
    if (std::isfinite(damp)) {
        damp_ = std::clamp(damp, 0.0f, 0.999f);
    }
}

}  // namespace audio::reverb
