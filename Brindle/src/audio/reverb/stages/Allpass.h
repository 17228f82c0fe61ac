#pragma once
// Schroeder allpass: v[n] = x[n] + g·v[n-D], y[n] = v[n-D] - g·v[n].
// Its response is flat in magnitude and smears an impulse into a decaying
// train of echoes, which is what diffusion is made of. The delay may be
// fractional and may change every sample (modulated diffusion); the read is
// allpass-interpolated, so the section stays an allpass. A size change
// cross-fades the delay (FadingTap).
//
// The classic form, y[n] = v[n-D] - x[n], is the diffuser of the old comb
// reverbs: its feed-forward path is -1 instead of -g, so its response is flat
// only on average (it ripples by a few dB and lifts the level by
// (2 - g²)/(1 - g²) in energy), which gives those reverbs their slightly
// metallic colour. It is exactly as stable as the true allpass.

#include "audio/reverb/stages/Denormals.h"
#include "audio/reverb/stages/LoopDelay.h"

namespace audio::reverb {

class Allpass {
public:
    // Keeps |g| below 1 by a margin: at |g| = 1 the section stops decaying.
    static constexpr float kMaxFeedback = 0.98f;

    // Room for delays up to `maxDelay` samples (allocates).
    void allocate(int maxDelay, bool keepContent = false) { delay_.allocate(maxDelay, keepContent); }
    void clear() { delay_.clear(); }
    void setFeedback(float g);
    float feedback() const { return g_; }
    void setClassicForm(bool classic) { classic_ = classic; }
    bool isClassicForm() const { return classic_; }
    // The line that holds v (for taps that read inside the section).
    const DelayLine& line() const { return delay_.line(); }

    // One sample through a delay of `delay` samples (>= 1.5, clamped).
    float process(float x, float delay) { return step(x, delay_.read(delay - 1.0f)); }
    // The same while the stage's size may be cross-fading from `oldDelay`.
    float process(float x, float delay, float oldDelay, const SizeFade& fade)
    {
        return step(x, delay_.read(delay - 1.0f, oldDelay - 1.0f, fade));
    }

private:
    float step(float x, float delayed)
    {
        const float v = flushDenormal(x + g_ * delayed);
        delay_.push(v);
        // delayed - g·v written without v, so a chain of sections waits on
        // one multiply-add per section instead of two.
        return classic_ ? delayed - x : oneMinusG2_ * delayed - g_ * x;
    }

    LoopDelay delay_;
    float g_ = 0.5f;
    float oneMinusG2_ = 0.75f;
    bool classic_ = false;
};

}  // namespace audio::reverb
