#pragma once
// Level meter of a pan or limiter node: the peak of each channel over a whole
// block enters a ring of the newest `kLength` blocks; the level is the root
// mean square of the ring. Fixed storage: safe on the audio thread.
// Used by one rendering thread only.

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>

namespace audio {

class LevelMeter {
public:
    // (int)(44100 * 0.3 / 256): about 0.3 s of 256-sample blocks.
    static constexpr int kLength = 51;

    // Measures one block: mono fills both sides, more than two channels
    // measure the first two.
    void measure(const juce::AudioBuffer<float>& block);
    // Enters one block's peaks measured by the caller.
    void push(float leftPeak, float rightPeak);
    // The peaks of the newest block (0 before any).
    float lastLeft() const { return count_ > 0 ? left_[size_t((next_ + kLength - 1) % kLength)] : 0.0f; }
    float lastRight() const { return count_ > 0 ? right_[size_t((next_ + kLength - 1) % kLength)] : 0.0f; }
    float left() const { return level(sumLeft_); }
    float right() const { return level(sumRight_); }
    int count() const { return count_; }

private:
    using Ring = std::array<float, kLength>;
    float level(double sumOfSquares) const;

    void recount();

    Ring left_{};
    Ring right_{};
    // Sums of the squares in the rings, kept as blocks enter and leave and
    // recounted once per turn of the ring, so rounding cannot build up.
    double sumLeft_ = 0.0;
    double sumRight_ = 0.0;
    int next_ = 0;
    int count_ = 0;
};

}  // namespace audio
