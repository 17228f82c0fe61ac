#pragma once
// First-order low-pass (y += a·(x - y)) or its complement, the first-order
// high-pass (x minus the low-passed x). Gentle 6 dB/octave slopes for band
// limits and damping where a biquad's resonance is not wanted.

#include "audio/reverb/stages/Denormals.h"

namespace audio::reverb {

class OnePoleFilter {
public:
    // Cut-off `hz` at `sampleRate`. A low-pass at or above half the rate
    // passes everything; a high-pass at or below 0 Hz passes everything.
    void setLowPass(double hz, double sampleRate);
    void setHighPass(double hz, double sampleRate);
    void clear() { state_ = 0.0f; }

    float process(float x)
    {
        state_ = flushDenormal(state_ + a_ * (x - state_));
        return highPass_ ? x - state_ : state_;
    }

    bool isHighPass() const { return highPass_; }
    double frequency() const { return hz_; }

private:
    void design(double hz, double sampleRate);

    float a_ = 1.0f;
    float state_ = 0.0f;
    bool highPass_ = false;
    double hz_ = 0.0;
};

}  // namespace audio::reverb
