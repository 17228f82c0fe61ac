#pragma once
// Feed-forward comb: y[n] = x[n] + g[n]·x[n-D]. The gain is given per sample,
// so an LFO can sweep it (a slowly turning comb colours a tail far less
// than a fixed one). Without feedback it cannot ring or run away:
// |y| <= (1 + |g|)·max|x|.

#include "audio/reverb/stages/DelayLine.h"

namespace audio::reverb {

class FeedforwardComb {
public:
    void allocate(int maxDelay, bool keepContent = false) { line_.allocate(maxDelay, keepContent); }
    void clear() { line_.clear(); }

    // `delay` in samples (fractional, clamped to the allocated length).
    float process(float x, float delay, float gain)
    {
        line_.push(x);
        return x + gain * line_.readFrac(delay);
    }

private:
    DelayLine line_;
};

}  // namespace audio::reverb
