#pragma once
// Offline rendering and measurements for the reverb engines and stages:
// test signals, block-wise rendering, decay time from backward-integrated
// energy, band filters, step and sample-class checks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio {
class AbstractDSP;
namespace reverb {
class ReverbStage;
}
}  // namespace audio

namespace vynoa::test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
    size_t size() const { return left.size(); }
};

Stereo Silence(size_t frames);
// A unit impulse on both channels at frame 0, then silence.
Stereo Impulse(size_t frames);
// Uniform white noise in [-amplitude, amplitude), independent per channel,
// over the first `active` frames (all when 0), then silence.
Stereo Noise(size_t frames, float amplitude, uint32_t seed, size_t active = 0);
// A sine on both channels.
Stereo Sine(size_t frames, double hz, double rate, float amplitude);

// Renders `input` through a stage or an engine in blocks of `block` frames
// (the last one shorter).
Stereo RenderStage(audio::reverb::ReverbStage& stage, const Stereo& input, int block);
Stereo RenderEngine(audio::AbstractDSP& engine, const Stereo& input, int block);

// Decay time to -60 dB in seconds, from the Schroeder backward integral of
// h² between `fromDb` and `toDb` below its start (a straight-line fit).
// Returns a negative value when the response never falls that far.
double DecayTime(const std::vector<float>& h, double rate, double fromDb = -5.0, double toDb = -25.0);

// `signal` through cascaded second-order Butterworth sections: `highPassHz`
// (none when <= 0) and `lowPassHz` (none when <= 0), each `order` poles
// (even).
std::vector<float> Band(const std::vector<float>& signal, double rate, double highPassHz, double lowPassHz,
                        int order = 8);

// Largest |x[i] - x[i-1]| for i in [begin, end).
float MaxStep(const std::vector<float>& x, size_t begin, size_t end);
// Root mean square over [begin, end).
double Rms(const std::vector<float>& x, size_t begin, size_t end);
float Peak(const std::vector<float>& x);
// True when every sample is a normal float or zero (no NaN, Inf, subnormal).
bool AllNormal(const std::vector<float>& x);

}  // namespace vynoa::test
