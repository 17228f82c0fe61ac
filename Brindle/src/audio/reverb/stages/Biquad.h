#pragma once
// Second-order section with the bilinear-transform designs of the RBJ audio
// EQ cookbook: low-pass, allpass (bandwidth in octaves), low and high shelf.
// Coefficients and state are double, so low corner frequencies at high rates
// stay accurate and a shelf inside a feedback loop never rounds above its
// design gain. Transposed direct form II; states are flushed.

#include "audio/reverb/stages/Denormals.h"

namespace audio::reverb {

class Biquad {
public:
    // Frequencies are clamped to (0, just below half the rate]; a low-pass at
    // or above half the rate passes everything.
    void setLowPass(double hz, double q, double sampleRate);
    void setAllpass(double hz, double bandwidthOctaves, double sampleRate);
    // Gain in dB at DC (low shelf) or at half the rate (high shelf); the
    // transition is centred on `hz` (shelf slope 1: as steep as it gets
    // without overshoot).
    void setLowShelf(double hz, double gainDb, double sampleRate);
    void setHighShelf(double hz, double gainDb, double sampleRate);
    void setIdentity();
    void clear()
    {
        s1_ = 0.0;
        s2_ = 0.0;
    }

    float process(float x)
    {
        const double in = x;
        const double y = b0_ * in + s1_;
        s1_ = flushDenormal(b1_ * in - a1_ * y + s2_);
        s2_ = flushDenormal(b2_ * in - a2_ * y);
        return flushDenormal(float(y));
    }

    // |H| at `hz` (for checks of a design).
    double magnitudeAt(double hz, double sampleRate) const;

private:
    // Returns false (design unchanged) for unusable arguments.
    static bool prepare(double& hz, double sampleRate);
    // The cookbook's two shelves differ only in signs: side +1 low, -1 high.
    void setShelf(double hz, double gainDb, double sampleRate, double side);
    void set(double b0, double b1, double b2, double a0, double a1, double a2);

    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double s1_ = 0.0, s2_ = 0.0;
};

}  // namespace audio::reverb
