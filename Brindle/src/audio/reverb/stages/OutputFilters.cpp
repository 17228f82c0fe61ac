/*
 * Band-limits a stereo pair with a high-pass and then a low-pass, both sides designed alike. Each
 * setter stores its request and redesigns at once, while a NaN leaves the previous setting in
 * place.
 */
#include "audio/reverb/stages/OutputFilters.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

OutputFilters::OutputFilters()
{
    design();
}

void OutputFilters::setSampleRate(double sampleRate)
{
    if (sampleRate > 0.0 && std::isfinite(sampleRate)) {
        rate_ = sampleRate;
        design();
    }
}

void OutputFilters::set(double sampleRate, double highPassHz, double lowPassHz)
{
    setSampleRate(sampleRate);
    setHighPass(highPassHz);
    setLowPass(lowPassHz);
}

void OutputFilters::setHighPass(double hz)
{
    if (!std::isnan(hz)) {
        highHz_ = std::max(hz, 0.0);
        design();
    }
}

void OutputFilters::setLowPass(double hz)
{
    if (!std::isnan(hz)) {
        lowHz_ = std::max(hz, 0.0);
        design();
    }
}

void OutputFilters::clear()
{
    highL_.clear();
    highR_.clear();
    lowL_.clear();
    lowR_.clear();
}

void OutputFilters::design()
{
    const double nyquist = 0.5 * rate_;
    const double high = std::min(highHz_, nyquist);
    const double low = std::min(lowHz_, nyquist);
    highL_.setHighPass(high, rate_);
    highR_.setHighPass(high, rate_);
    lowL_.setLowPass(low, M_SQRT1_2, rate_);
    lowR_.setLowPass(low, M_SQRT1_2, rate_);
}

}  // namespace audio::reverb
