#pragma once
// A comb-family reverberator with a damping low-pass on its output: the
// plate's way of darkening the classic reverberators, whose own damping sits
// inside their combs and is fixed here.
//
// The damping frequency (20000 Hz at first) tunes a second-order
// Butterworth low-pass per channel, clamped to half the rate; a rate change
// re-tunes it and mute clears it with the rest of the stage.

#include <algorithm>
#include <cmath>

#include "audio/reverb/stages/Biquad.h"

namespace audio::plate {

template <class Reverberator>
class DampedReverberator : public Reverberator {
public:
    static constexpr double kInitialDamping = 20000.0;

    DampedReverberator() { tune(); }

    void setDampingFrequency(double hz)
    {
        if (!std::isnan(hz)) {
            damping_ = std::max(hz, 0.0);
            tune();
        }
    }
    double getDampingFrequency() const { return damping_; }

protected:
    void update() override
    {
        Reverberator::update();
        tune();
    }
    void clear() override
    {
        Reverberator::clear();
        lowL_.clear();
        lowR_.clear();
    }
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        Reverberator::processWet(inL, inR, outL, outR, n);
        for (int i = 0; i < n; ++i) {
            outL[i] = lowL_.process(outL[i]);
            outR[i] = lowR_.process(outR[i]);
        }
    }

private:
    void tune()
    {
        const double rate = this->getSampleRate();
        const double hz = std::min(damping_, 0.5 * rate);
        lowL_.setLowPass(hz, M_SQRT1_2, rate);
        lowR_.setLowPass(hz, M_SQRT1_2, rate);
    }

    double damping_ = kInitialDamping;
    reverb::Biquad lowL_, lowR_;
};

}  // namespace audio::plate
