/*
 * Turns a stereo input into six delayed, weighted copies per side, then blends a later,
 * phase-shifted share of each side into the other. The cross-feed and allpass setters store their
 * values in ms, Hz and octaves and derive sample counts and coefficients from them at the current
 * rate. resize gives the delay buffers their room, and update derives the rate-dependent values
 * again from the stored settings. processWet carries each sample through lines, taps, cross feed,
 * diffusion and output filters.
 */
#include "audio/reverb/stages/EarlyReflections.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

namespace {

using Pattern = EarlyReflections::Pattern;

// Gains fall by about 1.5 dB per reflection and their energies sum to about
// 1, so the pattern keeps the input's level.
constexpr Pattern kSmallRoomLeft{{{0.0043, 0.60f}, {0.0079, 0.50f}, {0.0113, 0.42f},
                                  {0.0163, 0.35f}, {0.0217, 0.30f}, {0.0283, 0.25f}}};
constexpr Pattern kSmallRoomRight{{{0.0051, 0.58f}, {0.0089, 0.49f}, {0.0127, 0.41f},
                                   {0.0179, 0.34f}, {0.0233, 0.29f}, {0.0301, 0.24f}}};
constexpr Pattern kVocalLeft{{{0.0211, 0.60f}, {0.0287, 0.50f}, {0.0369, 0.42f},
                              {0.0473, 0.35f}, {0.0599, 0.30f}, {0.0773, 0.25f}}};
// The last entry here sets kLongestSeconds; a later tap in any pattern must raise that constant
// too, or its read may be clamped to the line length.
constexpr Pattern kVocalRight{{{0.0233, 0.58f}, {0.0311, 0.49f}, {0.0397, 0.41f},
                               {0.0509, 0.34f}, {0.0641, 0.29f}, {0.0797, 0.24f}}};

// The longest reflection of any pattern, at size factor 1.
constexpr double kLongestSeconds = 0.0797;

int msToSamples(double ms, double rate)
{
    return int(std::lround(ms * rate / 1000.0));
}

}  // namespace

EarlyReflections::EarlyReflections() : left_(&kVocalLeft), right_(&kVocalRight)
{
    setSampleRate(kDefaultSampleRate);
}

// An unknown number leaves both the pattern pointers and preset_ as they were.
bool EarlyReflections::loadPresetReflection(int preset)
{
    switch (preset) {
    case 0:
        left_ = &kSmallRoomLeft;
        right_ = &kSmallRoomRight;
        break;
    case 1:
        left_ = &kVocalLeft;
        right_ = &kVocalRight;
        break;
    default:
        return false;
    }
    preset_ = preset;
    return true;
}

void EarlyReflections::setLRDelay(double ms)
{
    // std::clamp would let NaN through to lround, whose result is then unspecified; infinities
    // clamp normally.
    if (std::isnan(ms)) {
        return;
    }
    lrDelayMs_ = std::clamp(ms, 0.0, kMaxLRDelayMs);
    const int samples = msToSamples(lrDelayMs_, getSampleRate());
    crossDelayL_.setDelay(samples, !isRunning());
    crossDelayR_.setDelay(samples, !isRunning());
}

void EarlyReflections::setLRCrossApFreq(double hz, double octaves)
{
    // One bad argument rejects the pair, so frequency and bandwidth change together or not at all.
    if (std::isfinite(hz) && std::isfinite(octaves) && octaves > 0.0) {
        crossHz_ = std::max(hz, 0.0);
        crossOctaves_ = octaves;
        designAllpasses();
    }
}

void EarlyReflections::setDiffusionApFreq(double hz, double octaves)
{
    if (std::isfinite(hz) && std::isfinite(octaves) && octaves > 0.0) {
        diffusionHz_ = std::max(hz, 0.0);
        diffusionOctaves_ = octaves;
        designAllpasses();
    }
}

void EarlyReflections::setoutputhpf(double hz)
{
    output_.setHighPass(hz);
}

void EarlyReflections::setoutputlpf(double hz)
{
    output_.setLowPass(hz);
}

void EarlyReflections::resize(bool keepContent)
{
    const double rate = getSampleRate();
    // Two spare samples cover the interpolation: at 48 kHz and factor 1 the last tap is 3825.6, so
    // 3828 are allocated, and the readFrac at delay + 1 when a fade starts (3826.6) still fits.
    const int longest = int(std::ceil(kLongestSeconds * getMaxRSFactor() * rate)) + 2;
    lineL_.allocate(longest, keepContent);
    lineR_.allocate(longest, keepContent);
    const int lr = msToSamples(kMaxLRDelayMs, rate);
    crossDelayL_.allocate(lr, keepContent);
    crossDelayR_.allocate(lr, keepContent);
    // 5 ms, 240 samples at 48 kHz, and at least one at very low rates.
    const int fade = std::max(1, int(0.005 * rate));
    crossDelayL_.setFadeLength(fade);
    crossDelayR_.setFadeLength(fade);
    output_.setSampleRate(rate);
}

void EarlyReflections::update()
{
    setLRDelay(lrDelayMs_);
    designAllpasses();
}

void EarlyReflections::designAllpasses()
{
    const double rate = getSampleRate();
    // Limited to half the sample rate here rather than in the setter, so the stored frequency
    // survives a spell at a lower rate.
    const double cross = std::min(crossHz_, 0.5 * rate);
    const double diffusion = std::min(diffusionHz_, 0.5 * rate);
    crossApL_.setAllpass(cross, crossOctaves_, rate);
    crossApR_.setAllpass(cross, crossOctaves_, rate);
    diffusionL_.setAllpass(diffusion, diffusionOctaves_, rate);
    diffusionR_.setAllpass(diffusion, diffusionOctaves_, rate);
}

void EarlyReflections::clear()
{
    lineL_.clear();
    lineR_.clear();
    for (int k = 0; k < kTaps; ++k) {
        tapsL_[size_t(k)].clear();
        tapsR_[size_t(k)].clear();
    }
    crossDelayL_.clear();
    crossDelayR_.clear();
    crossApL_.clear();
    crossApR_.clear();
    diffusionL_.clear();
    diffusionR_.clear();
    output_.clear();
}

void EarlyReflections::processWet(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const Pattern& left = *left_;
    const Pattern& right = *right_;
    for (int i = 0; i < n; ++i) {
        // Advanced once per sample and shared by the twelve taps, so they start and end a size
        // fade together.
        const SizeFade size = nextSizeFade();
        lineL_.push(inL[i]);
        lineR_.push(inR[i]);
        float l = 0.0f;
        float r = 0.0f;
        for (size_t k = 0; k < size_t(kTaps); ++k) {
            const float tl = float(left[k].seconds);
            const float tr = float(right[k].seconds);
            l += left[k].gain * tapsL_[k].read(lineL_, tl * size.scale, tl * size.oldScale, size);
            r += right[k].gain * tapsR_[k].read(lineR_, tr * size.scale, tr * size.oldScale, size);
        }
        // Both sides feed across their plain tap sums, not the mixed ones, so the exchange forms
        // no feedback loop.
        float mixedL = l + kCrossGain * crossApL_.process(crossDelayL_.process(r));
        float mixedR = r + kCrossGain * crossApR_.process(crossDelayR_.process(l));
        mixedL = diffusionL_.process(mixedL);
        mixedR = diffusionR_.process(mixedR);
        output_.process(mixedL, mixedR);
        outL[i] = mixedL;
        outR[i] = mixedR;
    }
}

}  // namespace audio::reverb
