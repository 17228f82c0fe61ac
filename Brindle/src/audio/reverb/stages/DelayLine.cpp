#include "audio/reverb/stages/DelayLine.h"

#include <algorithm>

namespace audio::reverb {

void DelayLine::allocate(int maxDelay, bool keepContent)
{
    maxDelay = std::max(maxDelay, 0);
    // One slot beyond the longest delay for the interpolation partner.
    size_t size = 2;
    while (size < size_t(maxDelay) + 2) {
        size <<= 1;
    }
    std::vector<float> next(size, 0.0f);
    const int nextMask = int(size) - 1;
    if (keepContent) {
        // Oldest first, so the newest sample lands at the new write position.
        const int kept = std::min(int(size), mask_ + 1);
        for (int age = kept - 1; age >= 0; --age) {
            next[size_t((kept - 1 - age) & nextMask)] = buffer_[size_t((pos_ - age) & mask_)];
        }
        pos_ = (kept - 1) & nextMask;
    } else {
        pos_ = 0;
    }
    buffer_ = std::move(next);
    mask_ = nextMask;
    maxDelay_ = maxDelay;
}

void DelayLine::clear()
{
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
}

}  // namespace audio::reverb
