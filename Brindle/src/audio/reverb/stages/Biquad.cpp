/*
 * Turns a corner frequency and a shape setting into the five coefficients that process() runs on.
 * Each design checks and clamps its arguments through prepare(), computes six terms and hands them
 * to set(), which stores them normalised. Only coefficients change, not the filter state, so a
 * redesign while audio runs carries on from the current signal.
 */
#include "audio/reverb/stages/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace audio::reverb {

namespace {

// Just below Nyquist, where tan() and the cookbook's alpha stay finite.
constexpr double kHighestFraction = 0.4999;
constexpr double kLowestHz = 1e-3;

}  // namespace

bool Biquad::prepare(double& hz, double sampleRate)
{
    if (!std::isfinite(hz) || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        return false;
    }
    // Clamps the caller's hz in place, so w0 in the design that follows stays strictly between 0
    // and pi, where sin(w0) is not zero.
    hz = std::clamp(hz, kLowestHz, kHighestFraction * sampleRate);
    return true;
}

void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Dividing by a0 makes the leading denominator coefficient 1, which process() assumes.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

void Biquad::setIdentity()
{
    set(1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
}

void Biquad::setLowPass(double hz, double q, double sampleRate)
{
    // Tested before prepare(), which would clamp hz and yield a low-pass just below Nyquist
    // instead of a pass-through.
    if (std::isfinite(hz) && sampleRate > 0.0 && hz >= kHighestFraction * sampleRate) {
        setIdentity();
        return;
    }
    if (!prepare(hz, sampleRate) || !(q > 0.0)) {
        return;
    }
    const double w0 = 2.0 * M_PI * hz / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    set((1.0 - cosw) / 2.0, 1.0 - cosw, (1.0 - cosw) / 2.0, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
}

void Biquad::setAllpass(double hz, double bandwidthOctaves, double sampleRate)
{
    if (!prepare(hz, sampleRate) || !(bandwidthOctaves > 0.0) || !std::isfinite(bandwidthOctaves)) {
        return;
    }
    const double w0 = 2.0 * M_PI * hz / sampleRate;
    const double sinw = std::sin(w0);
    const double cosw = std::cos(w0);
    // The numerator below is the denominator reversed, so the magnitude is 1 at every frequency.
    const double alpha = sinw * std::sinh(std::log(2.0) / 2.0 * bandwidthOctaves * w0 / sinw);
    set(1.0 - alpha, -2.0 * cosw, 1.0 + alpha, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
}

void Biquad::setLowShelf(double hz, double gainDb, double sampleRate)
{
    setShelf(hz, gainDb, sampleRate, 1.0);
}

void Biquad::setHighShelf(double hz, double gainDb, double sampleRate)
{
    setShelf(hz, gainDb, sampleRate, -1.0);
}

void Biquad::setShelf(double hz, double gainDb, double sampleRate, double side)
{
    if (!prepare(hz, sampleRate) || !std::isfinite(gainDb)) {
        return;
    }
    // The shelf's plateau gain is a², so 6 dB gives a = 1.41 and a gain of about 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * hz / sampleRate;
    const double c = side * std::cos(w0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(a) * std::sin(w0) / std::sqrt(2.0);
    set(a * ((a + 1.0) - (a - 1.0) * c + twoSqrtAAlpha),
        2.0 * side * a * ((a - 1.0) - (a + 1.0) * c),
        a * ((a + 1.0) - (a - 1.0) * c - twoSqrtAAlpha),
        (a + 1.0) + (a - 1.0) * c + twoSqrtAAlpha,
        -2.0 * side * ((a - 1.0) + (a + 1.0) * c),
        (a + 1.0) + (a - 1.0) * c - twoSqrtAAlpha);
}

double Biquad::magnitudeAt(double hz, double sampleRate) const
{
    // z1 is a one-sample delay evaluated at hz.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b0_ + b1_ * z1 + b2_ * z2) / (1.0 + a1_ * z1 + a2_ * z2));
}

}  // namespace audio::reverb
