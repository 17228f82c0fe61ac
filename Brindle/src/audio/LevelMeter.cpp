/*
 * Turns block peaks into a smoothed level: measure() finds the peaks, push() enters them in the
 * rings and updates the running sums, and level() works from a sum without walking the ring.
 */
#include "audio/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace audio {

void LevelMeter::measure(const juce::AudioBuffer<float>& block)
{
    const int n = block.getNumSamples();
    const int channels = block.getNumChannels();
    if (channels < 1) {
        return;
    }
    const float l = n > 0 ? block.getMagnitude(0, 0, n) : 0.0f;
    const float r = channels >= 2 && n > 0 ? block.getMagnitude(1, 0, n) : l;
    push(l, r);
}

void LevelMeter::push(float l, float r)
{
    const size_t at = static_cast<size_t>(next_);
    // A full ring is about to overwrite its oldest block, so that block's squares leave the sums
    // first.
    if (count_ == kLength) {
        sumLeft_ -= double(left_[at]) * left_[at];
        sumRight_ -= double(right_[at]) * right_[at];
    }
    left_[at] = l;
    right_[at] = r;
    sumLeft_ += double(l) * l;
    sumRight_ += double(r) * r;
    next_ = (next_ + 1) % kLength;
    if (count_ < kLength) {
        ++count_;
    }
    if (next_ == 0) {
        recount();
    }
}

void LevelMeter::recount()
{
    sumLeft_ = 0.0;
    sumRight_ = 0.0;
    for (int i = 0; i < count_; ++i) {
        sumLeft_ += double(left_[size_t(i)]) * left_[size_t(i)];
        sumRight_ += double(right_[size_t(i)]) * right_[size_t(i)];
    }
}

float LevelMeter::level(double sumOfSquares) const
{
    if (count_ == 0) {
        return 0.0f;
    }
    // Subtracting can leave a tiny negative sum through rounding; without the clamp the root would
    // be NaN.
    return static_cast<float>(std::sqrt(std::max(sumOfSquares, 0.0) / count_));
}

}  // namespace audio
