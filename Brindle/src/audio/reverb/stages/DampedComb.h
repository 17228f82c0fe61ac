#pragma once
// Feedback comb with a one-pole low-pass in its loop (Moorer's comb):
// y[n] = x[n-D] echoed with gain g per round trip, each round trip losing
// more treble than bass, as sound does in air and on soft walls. The read is
// allpass-interpolated (no treble lost to a fractional length) and
// cross-fades on a size change (FadingTap).

#include "audio/reverb/stages/Denormals.h"
#include "audio/reverb/stages/LoopDelay.h"

namespace audio::reverb {

class DampedComb {
public:
    static constexpr float kMaxFeedback = 0.999f;

    void allocate(int maxDelay, bool keepContent = false) { delay_.allocate(maxDelay, keepContent); }
    void clear();
    // Loop gain per round trip, |g| < 1 (clamped).
    void setFeedback(float g);
    float feedback() const { return feedback_; }
    // 0 = no damping, towards 1 = only the lowest frequencies return.
    void setDamp(float damp);
    float damp() const { return damp_; }

    // One sample through a loop of `delay` samples (>= 1.5, clamped).
    float process(float x, float delay) { return step(x, delay_.read(delay - 1.0f)); }
    float process(float x, float delay, float oldDelay, const SizeFade& fade)
    {
        return step(x, delay_.read(delay - 1.0f, oldDelay - 1.0f, fade));
    }

private:
    float step(float x, float y)
    {
        state_ = flushDenormal(y * (1.0f - damp_) + state_ * damp_);
        delay_.push(flushDenormal(x + state_ * feedback_));
        return y;
    }

    LoopDelay delay_;
    float feedback_ = 0.5f;
    float damp_ = 0.0f;
    float state_ = 0.0f;
};

}  // namespace audio::reverb
