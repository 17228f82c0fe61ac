#pragma once
// A gain that approaches its target exponentially (one-pole smoothing), so a
// level or depth change fades in over a few milliseconds instead of stepping.

#include <cmath>

namespace audio::reverb {

class Smoother {
public:
    // Time constant in seconds at `sampleRate`.
    void setTime(double seconds, double sampleRate)
    {
        coeff_ = seconds > 0.0 && sampleRate > 0.0 ? float(std::exp(-1.0 / (seconds * sampleRate))) : 0.0f;
    }
    void setTarget(float target) { target_ = target; }
    void snap() { value_ = target_; }

    float next()
    {
        value_ = target_ + coeff_ * (value_ - target_);
        // Land exactly, so a settled smoother costs nothing in the output.
        if (std::fabs(value_ - target_) < 1e-9f) {
            value_ = target_;
        }
        return value_;
    }

    float value() const { return value_; }
    float target() const { return target_; }

private:
    float value_ = 0.0f;
    float target_ = 0.0f;
    float coeff_ = 0.0f;
};

}  // namespace audio::reverb
