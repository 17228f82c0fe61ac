/*
 * Builds stereo test signals, runs them through a reverb stage or engine block by block, and
 * measures the result. A test typically makes a signal, renders it, optionally filters one channel
 * with Band, and passes that channel to a measuring function. The functions share no state, and
 * rendered output has the length of its input. Renderers do not reset the stage or engine, so
 * whatever state it holds carries over from one render to the next.
 */
#include "Brindle/audio/reverb/ReverbTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

#include "audio/reverb/AbstractDSP.h"
#include "audio/reverb/stages/ReverbStage.h"
#include "audio/reverb/stages/WhiteNoise.h"

namespace vynoa::test {

Stereo Silence(size_t frames)
{
    return Stereo{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
}

Stereo Impulse(size_t frames)
{
    Stereo s = Silence(frames);
    if (frames > 0) {
        s.left[0] = 1.0f;
        s.right[0] = 1.0f;
    }
    return s;
}

Stereo Noise(size_t frames, float amplitude, uint32_t seed, size_t active)
{
    Stereo s = Silence(frames);
    audio::reverb::WhiteNoise left(seed);
    // The right seed differs from the left for any `seed`: the multiplier minus one is even, so
    // the difference of the two seeds is odd and cannot wrap to zero. Seed 0 gives 0 and 1.
    audio::reverb::WhiteNoise right(seed * 2654435761u + 1u);
    // An `active` longer than the signal is cut to its length, which keeps the writes in bounds.
    const size_t n = active == 0 ? frames : std::min(active, frames);
    for (size_t i = 0; i < n; ++i) {
        s.left[i] = amplitude * left.next();
        s.right[i] = amplitude * right.next();
    }
    return s;
}

Stereo Sine(size_t frames, double hz, double rate, float amplitude)
{
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i) {
        // The phase is computed from the frame number instead of being summed up, so long signals
        // gather no drift. 1000 Hz at 48000 repeats every 48 frames.
        s.left[i] = s.right[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
    }
    return s;
}

Stereo RenderStage(audio::reverb::ReverbStage& stage, const Stereo& input, int block)
{
    Stereo out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    // `block` must be positive, or the offset would not advance. The length comes from the left
    // channel, so the right one must be at least as long.
    for (size_t offset = 0; offset < input.size(); offset += size_t(block)) {
        // 1000 frames in blocks of 256 give 256, 256, 256 and 232.
        const int n = int(std::min(size_t(block), input.size() - offset));
        stage.processreplace(input.left.data() + offset, input.right.data() + offset, out.left.data() + offset,
                             out.right.data() + offset, n);
    }
    return out;
}

Stereo RenderEngine(audio::AbstractDSP& engine, const Stereo& input, int block)
{
    Stereo out = input;  // the engine works in place, as the node drives it
    for (size_t offset = 0; offset < input.size(); offset += size_t(block)) {
        const int n = int(std::min(size_t(block), input.size() - offset));
        // The same pointers serve as input and output, so each block is overwritten; the caller's
        // `input` stays as it was because `out` is a copy.
        float* channels[2] = {out.left.data() + offset, out.right.data() + offset};
        engine.run(channels, channels, n);
    }
    return out;
}

double DecayTime(const std::vector<float>& h, double rate, double fromDb, double toDb)
{
    // energy[i] is the sum of squares from sample i to the end; the extra last slot is the zero
    // the sum starts from. For h = {1, 0.5} it holds {1.25, 0.25, 0}.
    std::vector<double> energy(h.size() + 1, 0.0);
    for (size_t i = h.size(); i-- > 0;) {
        energy[i] = energy[i + 1] + double(h[i]) * double(h[i]);
    }
    if (energy[0] <= 0.0) {
        return -1.0;
    }
    // Least-squares line through the decay curve between the two levels.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t count = 0;
    bool reached = false;
    for (size_t i = 0; i < h.size(); ++i) {
        // The floor keeps log10 away from zero when the tail is silent. The level starts at 0 dB
        // and never rises, so the first value under `toDb` ends the search.
        const double db = 10.0 * std::log10(std::max(energy[i], 1e-300) / energy[0]);
        if (db > fromDb) {
            continue;
        }
        if (db < toDb) {
            reached = true;
            break;
        }
        const double t = double(i) / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    // One point gives no line: the divisor below would be zero.
    if (!reached || count < 2) {
        return -1.0;
    }
    const double slope = (double(count) * sxy - sx * sy) / (double(count) * sxx - sx * sx);
    // The slope is in dB per second, so -30 gives 2 seconds. A flat or rising line has no decay
    // time.
    return slope < 0.0 ? -60.0 / slope : -1.0;
}

std::vector<float> Band(const std::vector<float>& signal, double rate, double highPassHz, double lowPassHz, int order)
{
    std::vector<float> out = signal;
    const auto apply = [&](const juce::IIRCoefficients& c) {
        // A fresh filter for each section starts with zero state; the sections work on `out` in
        // place, one after the other.
        juce::IIRFilter filter;
        filter.setCoefficients(c);
        filter.processSamples(out.data(), int(out.size()));
    };
    // Butterworth poles of an `order`-pole filter as second-order sections.
    for (int k = 0; k < order / 2; ++k) {
        // Each pole pair has its own Q. Order 8 gives about 0.51, 0.60, 0.90 and 2.56; order 2
        // gives the single value 0.707.
        const double q = 1.0 / (2.0 * std::cos(M_PI * (2.0 * k + 1.0) / (2.0 * order)));
        if (highPassHz > 0.0) {
            apply(juce::IIRCoefficients::makeHighPass(rate, highPassHz, q));
        }
        if (lowPassHz > 0.0) {
            apply(juce::IIRCoefficients::makeLowPass(rate, lowPassHz, q));
        }
    }
    return out;
}

float MaxStep(const std::vector<float>& x, size_t begin, size_t end)
{
    float step = 0.0f;
    // Starts at 1 at the earliest, since sample 0 has no predecessor. A `begin` above 0 still
    // compares with the sample just before the range.
    for (size_t i = std::max<size_t>(begin, 1); i < std::min(end, x.size()); ++i) {
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    }
    return step;
}

double Rms(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    // An empty or reversed range returns 0 and so avoids a division by zero.
    if (begin >= end) {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        sum += double(x[i]) * double(x[i]);
    }
    return std::sqrt(sum / double(end - begin));
}

float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x) {
        // A NaN sample leaves the peak as it is, because std::max keeps its first argument when
        // the comparison fails; AllNormal is the check that detects one.
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

bool AllNormal(const std::vector<float>& x)
{
    // An empty vector counts as all normal.
    return std::all_of(x.begin(), x.end(), [](float v) {
        const int c = std::fpclassify(v);
        return c == FP_NORMAL || c == FP_ZERO;
    });
}

}  // namespace vynoa::test
