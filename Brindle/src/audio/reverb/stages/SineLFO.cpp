/*
 * Turns rate, frequency and start phase into the state next() rotates: a phase point and the
 * cosine and sine of one sample's step.
 */
#include "audio/reverb/stages/SineLFO.h"

#include <cmath>

namespace audio::reverb {

namespace {

constexpr double kDepthGlideSeconds = 0.02;

}  // namespace

SineLFO::SineLFO()
{
    // Gives depth_ its glide; with the coefficient still 0, depth changes would step.
    setSampleRate(rate_);
    reset();
}

void SineLFO::setSampleRate(double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        return;
    }
    rate_ = sampleRate;
    depth_.setTime(kDepthGlideSeconds, rate_);
    updateStep();
}

void SineLFO::setFrequency(double hz)
{
    if (!std::isfinite(hz)) {
        return;
    }
    hz_ = hz;
    updateStep();
}

void SineLFO::setDepth(float depth)
{
    if (std::isfinite(depth)) {
        depth_.setTarget(depth);
    }
}

void SineLFO::setStartPhase(double cycles)
{
    if (std::isfinite(cycles)) {
        // Wraps negatives too: -0.25 becomes 0.75.
        startPhase_ = cycles - std::floor(cycles);
    }
}

void SineLFO::reset()
{
    c_ = std::cos(2.0 * M_PI * startPhase_);
    s_ = std::sin(2.0 * M_PI * startPhase_);
    depth_.snap();
}

void SineLFO::updateStep()
{
    // 1 Hz at 44100 Hz turns about 0.000142 radians a sample.
    const double w = 2.0 * M_PI * hz_ / rate_;
    stepCos_ = std::cos(w);
    stepSin_ = std::sin(w);
}

}  // namespace audio::reverb
