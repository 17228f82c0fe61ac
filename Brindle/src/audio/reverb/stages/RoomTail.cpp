#include "audio/reverb/stages/RoomTail.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

namespace {

constexpr int kInputs = RoomTail::kInputAllpasses;

// Built-in times at size factor 1, seconds. The right side's differ from the
// left's so the two decorrelate from the first milliseconds on; a trip round
// both halves lasts about 128 ms, which at the room presets' sizes (1.2 to
// 2) puts the echoes of the loop 150 to 260 ms apart, well hidden by the
// diffusion.
constexpr std::array<std::array<double, kInputs>, 2> kInputTimes{{
    {0.00077, 0.00113, 0.00157, 0.00211, 0.00269, 0.00337, 0.00419, 0.00503, 0.00617, 0.00743},
    {0.00083, 0.00121, 0.00167, 0.00223, 0.00283, 0.00353, 0.00437, 0.00529, 0.00643, 0.00773},
}};
constexpr std::array<double, 2> kCrossTimes{0.00317, 0.00347};

struct HalfTimes {
    double modulated;
    double first;
    double nested;
    double inner;
    double second;
};
constexpr std::array<HalfTimes, 2> kHalves{{
    {0.00713, 0.02287, 0.01061, 0.00397, 0.01913},
    {0.00839, 0.02111, 0.01231, 0.00463, 0.01787},
}};

// One output tap: half, line (0 first delay, 1 the nested allpass's line,
// 2 second delay), position (inside the line at size factor 1) and sign.
struct Tap {
    int half;
    int line;
    double seconds;
    float sign;
};
using Taps = std::array<Tap, RoomTail::kTapsPerSide>;
constexpr std::array<Taps, 2> kTaps{{
    {{{1, 0, 0.0041, 1.0f},
      {1, 0, 0.0173, 1.0f},
      {1, 1, 0.0067, -1.0f},
      {1, 2, 0.0119, 1.0f},
      {0, 0, 0.0131, -1.0f},
      {0, 2, 0.0071, -1.0f}}},
    {{{0, 0, 0.0053, 1.0f},
      {0, 0, 0.0197, 1.0f},
      {0, 1, 0.0081, -1.0f},
      {0, 2, 0.0139, 1.0f},
      {1, 0, 0.0113, -1.0f},
      {1, 2, 0.0059, -1.0f}}},
}};

// Each side takes the other through its cross allpass at this level; the
// sum is scaled back to the level of one side.
constexpr float kCrossGain = 0.5f;
const float kCrossNorm = float(1.0 / std::sqrt(1.0 + double(kCrossGain) * kCrossGain));
constexpr float kModulatedGain = 0.6f;
constexpr float kNestedGain = 0.5f;
constexpr float kInnerGain = 0.4f;
// The taps sum six points of the loop; this gain puts the tail of a 1 s
// room about 4 dB below the sound that excites it (a little above a hall
// tail of the same decay, which spreads its energy over more time).
constexpr float kTapGain = 0.45f;
constexpr double kCombSeconds = 0.0043;
// Comb gain at wander2 1.
constexpr double kCombDepth = 0.5;
constexpr double kDCCutHz = 5.0;
constexpr double kMaxSpinHz = 20.0;
// How much longer than its length an allpass in the loop holds the tail.
constexpr double kAllpassWeight = 1.25;

}  // namespace

RoomTail::RoomTail()
{
    loopLfo_.setStartPhase(0.0);
    combLfo_.setStartPhase(0.0);
    for (auto& h : halves_) {
        h.modulated.setFeedback(kModulatedGain);
        h.inner.setFeedback(kInnerGain);
    }
    setSampleRate(kDefaultSampleRate);
}

void RoomTail::setrt60(double seconds)
{
    rt60_ = clampSetting(seconds, 0.001, 1000.0, rt60_);
    updateDecay();
}

void RoomTail::setidiffusion1(double g)
{
    inputDiffusion_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, inputDiffusion_);
    for (auto& h : halves_) {
        for (auto& ap : h.diffusers) {
            ap.setFeedback(float(inputDiffusion_));
        }
    }
}

void RoomTail::setodiffusion1(double g)
{
    crossDiffusion_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, crossDiffusion_);
    for (auto& h : halves_) {
        h.cross.setFeedback(float(crossDiffusion_));
    }
}

void RoomTail::setdamp(double hz)
{
    damp_ = clampSetting(hz, 0.0, 1e6, damp_);
    designFilters();
}

void RoomTail::setinputdamp(double hz)
{
    inputDamp_ = clampSetting(hz, 0.0, 1e6, inputDamp_);
    designFilters();
}

void RoomTail::setoutputdamp(double hz)
{
    outputDamp_ = clampSetting(hz, 0.0, 1e6, outputDamp_);
    designFilters();
}

void RoomTail::setbassboost(double boost)
{
    bassBoost_ = clampSetting(boost, 0.0, 1e6, bassBoost_);
    updateDecay();
}

void RoomTail::setbassfreq(double hz)
{
    bassFreq_ = clampSetting(hz, 0.0, 1e6, bassFreq_);
    designFilters();
}

void RoomTail::setspin(double hz)
{
    spin_ = clampSetting(hz, 0.0, kMaxSpinHz, spin_);
    updateModulation();
}

void RoomTail::setwander(double factor)
{
    wander_ = clampSetting(factor, 0.0, 1.0, wander_);
    updateModulation();
}

void RoomTail::setspin2(double hz)
{
    spin2_ = clampSetting(hz, 0.0, kMaxSpinHz, spin2_);
    updateModulation();
}

void RoomTail::setwander2(double factor)
{
    wander2_ = clampSetting(factor, 0.0, 1.0, wander2_);
    updateModulation();
}

void RoomTail::resize(bool keepContent)
{
    const double rate = getSampleRate();
    const double size = getMaxRSFactor();
    for (size_t s = 0; s < halves_.size(); ++s) {
        Half& h = halves_[s];
        const HalfTimes& t = kHalves[s];
        for (size_t k = 0; k < size_t(kInputs); ++k) {
            h.diffusers[k].allocate(samplesFor(kInputTimes[s][k] * size, rate), keepContent);
        }
        h.cross.allocate(samplesFor(kCrossTimes[s] * size, rate), keepContent);
        h.modulated.allocate(samplesFor(t.modulated * size + kMaxExcursion, rate), keepContent);
        h.first.allocate(samplesFor(t.first * size, rate), keepContent);
        h.nested.allocate(samplesFor(t.nested * size, rate), keepContent);
        h.inner.allocate(samplesFor(t.inner * size, rate), keepContent);
        h.second.allocate(samplesFor(t.second * size, rate), keepContent);
        h.comb.allocate(samplesFor(kCombSeconds, rate), keepContent);
    }
}

void RoomTail::update()
{
    designFilters();
    setidiffusion1(inputDiffusion_);
    setodiffusion1(crossDiffusion_);
    updateDecay();
    updateModulation();
}

void RoomTail::designFilters()
{
    const double rate = getSampleRate();
    for (auto& h : halves_) {
        h.dc.setCutoff(kDCCutHz, rate);
        h.inputLowPass.setLowPass(inputDamp_, rate);
        h.damping.setLowPass(damp_, rate);
        h.bass.setLowPass(bassFreq_, rate);
        h.output.setLowPass(std::min(outputDamp_, 0.5 * rate), M_SQRT1_2, rate);
    }
}

void RoomTail::updateDecay()
{
    // A trip round a half: its delays and allpasses. The allpasses count at
    // more than their length: on average they delay a signal by it, but
    // some frequencies circulate longer, and those are what is left to hear
    // late in the tail.
    double largest = 0.0;
    std::array<double, 2> gains{};
    for (size_t s = 0; s < halves_.size(); ++s) {
        const HalfTimes& t = kHalves[s];
        const double trip =
            (t.first + t.second + kAllpassWeight * (t.modulated + t.nested + t.inner)) * getRSFactor();
        gains[s] = std::min(std::pow(10.0, -3.0 * trip / rt60_), kMaxLoopGain);
        largest = std::max(largest, gains[s]);
    }
    effectiveBoost_ = std::clamp(kMaxLoopGain / largest - 1.0, 0.0, bassBoost_);
    for (size_t s = 0; s < halves_.size(); ++s) {
        halves_[s].decay = float(gains[s]);
    }
}

void RoomTail::updateModulation()
{
    const double rate = getSampleRate();
    loopLfo_.setSampleRate(rate);
    loopLfo_.setFrequency(spin_);
    loopLfo_.setDepth(float(wander_ * kMaxExcursion * rate));
    combLfo_.setSampleRate(rate);
    combLfo_.setFrequency(spin2_);
    combLfo_.setDepth(float(wander2_ * kCombDepth));
    if (!isRunning()) {
        loopLfo_.snapDepth();
        combLfo_.snapDepth();
    }
}

void RoomTail::clear()
{
    for (auto& h : halves_) {
        h.dc.clear();
        h.inputLowPass.clear();
        for (auto& ap : h.diffusers) {
            ap.clear();
        }
        h.cross.clear();
        h.modulated.clear();
        h.first.clear();
        h.nested.clear();
        h.inner.clear();
        h.damping.clear();
        h.bass.clear();
        h.second.clear();
        for (auto& tap : h.taps) {
            tap.clear();
        }
        h.comb.clear();
        h.output.clear();
    }
    loopLfo_.reset();
    combLfo_.reset();
}

float RoomTail::tapSum(int side, const SizeFade& size)
{
    float sum = 0.0f;
    auto& readers = halves_[size_t(side)].taps;
    for (size_t k = 0; k < size_t(kTapsPerSide); ++k) {
        const Tap& tap = kTaps[size_t(side)][k];
        const Half& h = halves_[size_t(tap.half)];
        const DelayLine& line = tap.line == 0 ? h.first.line() : tap.line == 1 ? h.nested.line() : h.second.line();
        const float t = float(tap.seconds);
        sum += tap.sign * readers[k].read(line, t * size.scale, t * size.oldScale, size);
    }
    return sum;
}

void RoomTail::processWet(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const float boost = float(effectiveBoost_);
    for (int s = 0; s < n; ++s) {
        const SizeFade size = nextSizeFade();

        // Input diffusion and the cross-feed.
        float diffused[2] = {inL[s], inR[s]};
        float crossed[2];
        for (size_t side = 0; side < 2; ++side) {
            Half& h = halves_[side];
            float x = h.inputLowPass.process(h.dc.process(diffused[side]));
            for (size_t k = 0; k < size_t(kInputs); ++k) {
                const float t = float(kInputTimes[side][k]);
                x = h.diffusers[k].process(x, t * size.scale, t * size.oldScale, size);
            }
            diffused[side] = x;
            const float c = float(kCrossTimes[side]);
            crossed[side] = h.cross.process(x, c * size.scale, c * size.oldScale, size);
        }

        // The ends of both halves (a delay of D samples is a read D - 1
        // back before this sample's push), each crossing to the other half.
        float ends[2];
        for (size_t side = 0; side < 2; ++side) {
            const float t = float(kHalves[side].second);
            ends[side] = halves_[side].second.read(t * size.scale - 1.0f, t * size.oldScale - 1.0f, size);
        }
        float swaySin = 0.0f;
        float swayCos = 0.0f;
        loopLfo_.next(swaySin, swayCos);
        for (size_t side = 0; side < 2; ++side) {
            Half& h = halves_[side];
            const HalfTimes& t = kHalves[side];
            const float in = (diffused[side] + kCrossGain * crossed[1 - side]) * kCrossNorm;
            const float sway = side == 0 ? swaySin : swayCos;
            const float modulated = float(t.modulated);
            float a = h.modulated.process(in + ends[1 - side], modulated * size.scale + sway,
                                          modulated * size.oldScale + sway, size);
            const float first = float(t.first);
            const float delayed = h.first.read(first * size.scale - 1.0f, first * size.oldScale - 1.0f, size);
            h.first.push(a);

            // Nested allpass: its delay line feeds the inner allpass.
            const float nested = float(t.nested);
            const float inner = float(t.inner);
            const float d = h.nested.read(nested * size.scale - 1.0f, nested * size.oldScale - 1.0f, size);
            const float u = h.inner.process(d, inner * size.scale, inner * size.oldScale, size);
            const float v = flushDenormal(delayed + kNestedGain * u);
            h.nested.push(v);
            a = u - kNestedGain * v;

            a = h.damping.process(a);
            a += boost * h.bass.process(a);
            h.second.push(flushDenormal(a * h.decay));
        }

        // Taps, the turning output comb, the output low-pass.
        float combSin = 0.0f;
        float combCos = 0.0f;
        combLfo_.next(combSin, combCos);
        const float combDelay = float(kCombSeconds * getSampleRate());
        for (size_t side = 0; side < 2; ++side) {
            Half& h = halves_[side];
            const float x = kTapGain * tapSum(int(side), size);
            const float y = h.comb.process(x, combDelay, side == 0 ? combSin : combCos);
            (side == 0 ? outL : outR)[s] = h.output.process(y);
        }
    }
}

}  // namespace audio::reverb
