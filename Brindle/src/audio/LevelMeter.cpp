#include "audio/LevelMeter.h"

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
    left_[static_cast<size_t>(next_)] = l;
    right_[static_cast<size_t>(next_)] = r;
    next_ = (next_ + 1) % kLength;
    if (count_ < kLength) {
        ++count_;
    }
}

float LevelMeter::level(const Ring& ring) const
{
    if (count_ == 0) {
        return 0.0f;
    }
    double sum = 0.0;
    for (int i = 0; i < count_; ++i) {
        sum += double(ring[static_cast<size_t>(i)]) * ring[static_cast<size_t>(i)];
    }
    return static_cast<float>(std::sqrt(sum / count_));
}

}  // namespace audio
