#pragma once
// Quadrature sine LFO for delay modulation and spin.
//
// The phase turns by complex rotation in double precision (two multiplies
// per sample instead of a sine) with a per-sample magnitude correction, so it
// neither drifts nor needs a table. A frequency change keeps the phase, and
// the depth glides (Smoother), so neither ever steps the output. reset()
// restarts from the start phase: renders after a mute repeat exactly.

#include "audio/reverb/stages/Smoother.h"

namespace audio::reverb {

class SineLFO {
public:
    SineLFO();

    void setSampleRate(double sampleRate);
    double sampleRate() const { return rate_; }
    // Keeps the phase; negative values run backwards.
    void setFrequency(double hz);
    double frequency() const { return hz_; }
    // Peak of the output, reached smoothly (about 20 ms).
    void setDepth(float depth);
    float depth() const { return depth_.target(); }
    // Jumps to the depth target at once.
    void snapDepth() { depth_.snap(); }
    // Phase in cycles (0 … 1) that reset() restarts from.
    void setStartPhase(double cycles);
    // Back to the start phase with the depth at its target.
    void reset();

    // Advances one sample; `sine` and `cosine` get depth·sin and depth·cos of
    // the phase before the step.
    void next(float& sine, float& cosine)
    {
        const float d = depth_.next();
        sine = d * float(s_);
        cosine = d * float(c_);
        const double c = c_ * stepCos_ - s_ * stepSin_;
        const double s = s_ * stepCos_ + c_ * stepSin_;
        // First-order pull back onto the unit circle.
        const double k = 1.5 - 0.5 * (c * c + s * s);
        c_ = c * k;
        s_ = s * k;
    }

    float next()
    {
        float s = 0.0f;
        float c = 0.0f;
        next(s, c);
        return s;
    }

private:
    void updateStep();

    double rate_ = 44100.0;
    double hz_ = 0.0;
    double startPhase_ = 0.0;
    double c_ = 1.0, s_ = 0.0;
    double stepCos_ = 1.0, stepSin_ = 0.0;
    Smoother depth_;
};

}  // namespace audio::reverb
