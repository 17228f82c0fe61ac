#pragma once
// A value that follows its target along a straight line at a limited speed.
//
// For the length of a delay outside any loop (a feed-forward comb): a jump
// of its read position would step the output, a glide only bends the
// delayed copy's pitch briefly, and once. A speed limit below 1 sample per
// sample keeps the read moving slower than the write position, so the
// signal is never read backwards.

#include <cmath>

namespace audio::reverb {

class Glide {
public:
    // Largest change per next() call (> 0).
    void setMaxStep(double step) { maxStep_ = step > 0.0 ? step : 0.0; }
    void setTarget(double target) { target_ = target; }
    // Jumps to the target at once.
    void snap() { value_ = target_; }

    double next()
    {
        const double diff = target_ - value_;
        if (std::fabs(diff) <= maxStep_) {
            value_ = target_;
        } else {
            value_ += diff > 0.0 ? maxStep_ : -maxStep_;
        }
        return value_;
    }

    double value() const { return value_; }
    double target() const { return target_; }

private:
    double value_ = 0.0;
    double target_ = 0.0;
    double maxStep_ = 0.0;
};

}  // namespace audio::reverb
