/*
 * Manages the three lengths that process() reads and fades between, keeping them within the line's
 * capacity.
 */
#include "audio/reverb/stages/CrossfadeDelay.h"

#include <algorithm>

namespace audio::reverb {

void CrossfadeDelay::allocate(int maxDelay, bool keepContent)
{
    line_.allocate(maxDelay, keepContent);
    // After a reallocation to a smaller line, old lengths could point past its end.
    current_ = std::min(current_, line_.maxDelay());
    previous_ = std::min(previous_, line_.maxDelay());
    pending_ = std::min(pending_, line_.maxDelay());
}

void CrossfadeDelay::setDelay(int samples, bool immediately)
{
    pending_ = std::clamp(samples, 0, line_.maxDelay());
    if (immediately) {
        current_ = previous_ = pending_;
        fadeLeft_ = 0;
    }
}

void CrossfadeDelay::clear()
{
    line_.clear();
    current_ = previous_ = pending_;
    fadeLeft_ = 0;
}

}  // namespace audio::reverb
