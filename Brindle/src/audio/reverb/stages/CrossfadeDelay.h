#pragma once
// A whole-sample delay whose length can change while audio runs: a new
// length fades in from the old one over a fixed time instead of jumping, so
// the output never steps. A change that arrives during a fade waits for it
// to end; only the newest waiting length is kept.

#include "audio/reverb/stages/DelayLine.h"

namespace audio::reverb {

class CrossfadeDelay {
public:
    void allocate(int maxDelay, bool keepContent = false);
    int maxDelay() const { return line_.maxDelay(); }
    // Length of a fade in samples (>= 1).
    void setFadeLength(int samples) { fadeLength_ = samples > 0 ? samples : 1; }
    // New length in samples (clamped to [0, maxDelay]); `immediately` skips
    // the fade (nothing is playing yet).
    void setDelay(int samples, bool immediately);
    int delay() const { return pending_; }
    // Silence, and the fade ended at the newest length.
    void clear();

    float process(float x)
    {
        line_.push(x);
        if (fadeLeft_ == 0) {
            if (pending_ == current_) {
                return line_.read(current_);
            }
            previous_ = current_;
            current_ = pending_;
            fadeLeft_ = fadeLength_;
        }
        const float oldWeight = float(fadeLeft_) / float(fadeLength_);
        --fadeLeft_;
        const float now = line_.read(current_);
        return now + oldWeight * (line_.read(previous_) - now);
    }

private:
    DelayLine line_;
    int current_ = 0;
    int previous_ = 0;
    int pending_ = 0;
    int fadeLeft_ = 0;
    int fadeLength_ = 1;
};

}  // namespace audio::reverb
