#pragma once
// The delay of a loop (an allpass, a comb, a line of a network): a delay line
// read at one position through a FadingTap, so the read loses no treble and
// moves without a click when the stage's size changes.

#include "audio/reverb/stages/DelayLine.h"
#include "audio/reverb/stages/FadingTap.h"

namespace audio::reverb {

class LoopDelay {
public:
    // Room for delays up to `maxDelay` samples (allocates).
    void allocate(int maxDelay, bool keepContent = false) { line_.allocate(maxDelay, keepContent); }
    void clear()
    {
        line_.clear();
        tap_.clear();
    }

    // The sample pushed `delay` pushes ago (fractional; 0 = the last one).
    REVERB_INLINE float read(float delay) { return tap_.read(line_, delay); }
    // The same while the size may be cross-fading from `oldDelay`.
    REVERB_INLINE float read(float delay, float oldDelay, const SizeFade& fade)
    {
        return tap_.read(line_, delay, oldDelay, fade);
    }
    void push(float x) { line_.push(x); }
    // The line itself, for taps that read inside the loop.
    const DelayLine& line() const { return line_; }

private:
    DelayLine line_;
    FadingTap tap_;
};

}  // namespace audio::reverb
