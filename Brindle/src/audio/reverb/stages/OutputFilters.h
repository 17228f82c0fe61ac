#pragma once
// The band limit at a stage's output, both channels alike: a first-order
// high-pass (rumble) followed by a second-order Butterworth low-pass (the
// dull top of a real room). The plate and room engines use the same pair to
// band-limit their input. Frequencies are kept as given and clamped to
// [0, half the rate] when designed, so a later rate change re-designs them.

#include "audio/reverb/stages/Biquad.h"
#include "audio/reverb/stages/OnePoleFilter.h"

namespace audio::reverb {

class OutputFilters {
public:
    OutputFilters();

    void setSampleRate(double sampleRate);
    // Rate and both frequencies at once.
    void set(double sampleRate, double highPassHz, double lowPassHz);
    // 0 Hz: no high-pass.
    void setHighPass(double hz);
    double highPass() const { return highHz_; }
    // Half the rate or more: no low-pass.
    void setLowPass(double hz);
    double lowPass() const { return lowHz_; }
    void clear();

    void process(float& left, float& right)
    {
        left = lowL_.process(highL_.process(left));
        right = lowR_.process(highR_.process(right));
    }
    // n frames; out may alias in.
    void process(const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        for (int i = 0; i < n; ++i) {
            outL[i] = lowL_.process(highL_.process(inL[i]));
            outR[i] = lowR_.process(highR_.process(inR[i]));
        }
    }

private:
    void design();

    double rate_ = 44100.0;
    double highHz_ = 0.0;
    double lowHz_ = 1e9;
    OnePoleFilter highL_, highR_;
    Biquad lowL_, lowR_;
};

}  // namespace audio::reverb
