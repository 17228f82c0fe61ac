#include "audio/reverb/stages/HallTail.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

namespace {

constexpr int kLines = HallTail::kLines;
constexpr int kInputs = HallTail::kInputAllpasses;

// Built-in times at size factor 1, seconds. Spread so that no two share a
// simple ratio; the right side's diffusers differ from the left's so the
// two channels decorrelate from the first milliseconds on.
constexpr std::array<double, kInputs> kInputLeft{0.00131, 0.00197, 0.00263, 0.00341, 0.00437,
                                                 0.00559, 0.00713, 0.00887, 0.01090, 0.01330};
constexpr std::array<double, kInputs> kInputRight{0.00143, 0.00211, 0.00279, 0.00359, 0.00461,
                                                  0.00583, 0.00739, 0.00919, 0.01130, 0.01390};
constexpr std::array<double, kLines> kLineSeconds{0.1253, 0.1379, 0.1511, 0.1667,
                                                  0.1831, 0.2017, 0.2273, 0.2591};
constexpr std::array<double, kLines> kLineAllpassSeconds{0.0097, 0.0113, 0.0129, 0.0149,
                                                         0.0167, 0.0181, 0.0203, 0.0229};

// Modulation excursions at lfofactor 1, seconds (not scaled by size, so the
// pitch sway stays the same in every room).
constexpr double kInputSway = 0.0003;
constexpr double kLineSway = 0.001;
// Line allpasses sway against their line, at half its excursion.
constexpr float kAllpassSwayRatio = -0.5f;

constexpr double kInputLfoHz[2] = {0.73, 0.91};
constexpr std::array<double, kLines / 2> kLineLfoHz{0.61, 0.79, 0.97, 1.23};
constexpr std::array<double, kLines / 2> kLineLfoPhase{0.0, 0.13, 0.29, 0.41};

constexpr double kDCCutHz = 5.0;
constexpr double kMaxSpinHz = 20.0;

// Which input feeds each line (even: left, odd: right) and with what sign,
// and the signs of the two output sums (orthogonal, so left and right come
// out uncorrelated).
constexpr std::array<float, kLines> kInjectSign{1, 1, -1, 1, 1, -1, -1, -1};
constexpr std::array<float, kLines> kOutLeft{1, -1, 1, -1, 1, -1, 1, -1};
constexpr std::array<float, kLines> kOutRight{1, 1, -1, -1, 1, 1, -1, -1};
// Each input reaches four lines: 1/2 each keeps its energy. Each output sums
// all eight lines at 1/2, which makes the tail of a 2 s hall about as loud
// (in energy) as the sound that excites it.
constexpr float kInjectGain = 0.5f;
constexpr float kOutGain = 0.5f;
constexpr float kHadamardScale = 0.35355339f;
// Shelf lifts and cuts beyond this only arise for decays far outside any
// room (they would overflow the design).
constexpr double kMaxShelfDb = 120.0;

// In-place fast Walsh–Hadamard transform of 8 values, orthonormal.
inline void hadamard8(float* y)
{
    for (int h = 1; h < kLines; h <<= 1) {
        for (int i = 0; i < kLines; i += h << 1) {
            for (int j = i; j < i + h; ++j) {
                const float a = y[j];
                const float b = y[j + h];
                y[j] = a + b;
                y[j + h] = a - b;
            }
        }
    }
    for (int i = 0; i < kLines; ++i) {
        y[i] *= kHadamardScale;
    }
}

}  // namespace

HallTail::HallTail()
{
    inputLfoL_.setStartPhase(0.0);
    inputLfoR_.setStartPhase(0.25);
    for (size_t j = 0; j < lineLfos_.size(); ++j) {
        lineLfos_[j].setStartPhase(kLineLfoPhase[j]);
    }
    spinLfo_.setStartPhase(0.0);
    setSampleRate(kDefaultSampleRate);
}

void HallTail::setidiffusion1(double g)
{
    inputDiffusion_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, inputDiffusion_);
    for (int k = 0; k < kInputs; ++k) {
        inputL_[size_t(k)].setFeedback(float(inputDiffusion_));
        inputR_[size_t(k)].setFeedback(float(inputDiffusion_));
    }
}

void HallTail::setapfeedback(double g)
{
    apFeedback_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, apFeedback_);
    for (auto& ap : lineAllpasses_) {
        ap.setFeedback(float(apFeedback_));
    }
}

void HallTail::setrt60(double seconds)
{
    rt60_ = clampSetting(seconds, 0.001, 1000.0, rt60_);
    updateDecay();
}

void HallTail::setrt60_factor_low(double factor)
{
    factorLow_ = clampSetting(factor, 0.01, 100.0, factorLow_);
    updateDecay();
}

void HallTail::setrt60_factor_high(double factor)
{
    factorHigh_ = clampSetting(factor, 0.01, 100.0, factorHigh_);
    updateDecay();
}

void HallTail::setxover_low(double hz)
{
    xoverLow_ = clampSetting(hz, 0.0, 1e6, xoverLow_);
    updateDecay();
}

void HallTail::setxover_high(double hz)
{
    xoverHigh_ = clampSetting(hz, 0.0, 1e6, xoverHigh_);
    updateDecay();
}

void HallTail::setlfofactor(double factor)
{
    lfoFactor_ = clampSetting(factor, 0.0, 1.0, lfoFactor_);
    updateModulation();
}

void HallTail::setspin(double hz)
{
    spin_ = clampSetting(hz, 0.0, kMaxSpinHz, spin_);
    updateSpin();
}

void HallTail::setspinfactor(double factor)
{
    spinFactor_ = clampSetting(factor, 0.0, 1.0, spinFactor_);
    updateSpin();
}

void HallTail::setwander(double ms)
{
    wanderMs_ = clampSetting(ms, 0.0, kMaxWanderMs, wanderMs_);
    updateSpin();
}

void HallTail::setoutputhpf(double hz)
{
    output_.setHighPass(hz);
}

void HallTail::setoutputlpf(double hz)
{
    output_.setLowPass(hz);
}

void HallTail::resize(bool keepContent)
{
    const double rate = getSampleRate();
    const double size = getMaxRSFactor();
    for (int k = 0; k < kInputs; ++k) {
        inputL_[size_t(k)].allocate(samplesFor(kInputLeft[size_t(k)] * size + kInputSway, rate), keepContent);
        inputR_[size_t(k)].allocate(samplesFor(kInputRight[size_t(k)] * size + kInputSway, rate), keepContent);
    }
    for (int i = 0; i < kLines; ++i) {
        lines_[size_t(i)].allocate(samplesFor(kLineSeconds[size_t(i)] * size + kLineSway, rate), keepContent);
        lineAllpasses_[size_t(i)].allocate(
            samplesFor(kLineAllpassSeconds[size_t(i)] * size + kLineSway * std::fabs(kAllpassSwayRatio), rate),
            keepContent);
    }
    const int wander = samplesFor(kMaxWanderMs / 1000.0, rate);
    spinL_.allocate(wander, keepContent);
    spinR_.allocate(wander, keepContent);
}

void HallTail::update()
{
    const double rate = getSampleRate();
    dcL_.setCutoff(kDCCutHz, rate);
    dcR_.setCutoff(kDCCutHz, rate);
    // The LFOs step once per hold.
    const double lfoRate = rate / kModulationHold;
    inputLfoL_.setSampleRate(lfoRate);
    inputLfoR_.setSampleRate(lfoRate);
    inputLfoL_.setFrequency(kInputLfoHz[0]);
    inputLfoR_.setFrequency(kInputLfoHz[1]);
    for (size_t j = 0; j < lineLfos_.size(); ++j) {
        lineLfos_[j].setSampleRate(lfoRate);
        lineLfos_[j].setFrequency(kLineLfoHz[j]);
    }
    spinLfo_.setSampleRate(rate);
    wander_.setMaxStep(0.25);
    output_.setSampleRate(rate);
    setidiffusion1(inputDiffusion_);
    setapfeedback(apFeedback_);
    updateDecay();
    updateModulation();
    updateSpin();
}

void HallTail::updateDecay()
{
    const double rate = getSampleRate();
    const double size = getRSFactor();
    const double nyquist = 0.5 * rate;
    const double capDb = 20.0 * std::log10(kMaxLoopGain);
    for (int i = 0; i < kLines; ++i) {
        // One trip round line i: its delay plus its allpass. Worked in dB,
        // where a very short decay cannot underflow to a zero gain ratio.
        const double trip = (kLineSeconds[size_t(i)] + kLineAllpassSeconds[size_t(i)]) * size;
        double midDb = -60.0 * trip / rt60_;
        const double lowDb = std::clamp(-60.0 * trip / (rt60_ * factorLow_) - midDb, -kMaxShelfDb, kMaxShelfDb);
        const double highDb = std::clamp(-60.0 * trip / (rt60_ * factorHigh_) - midDb, -kMaxShelfDb, kMaxShelfDb);
        // Both shelves may lift the same frequencies when the crossovers
        // overlap; the sum of their largest lifts bounds the loop gain.
        const double peakDb = midDb + std::max(0.0, lowDb) + std::max(0.0, highDb);
        if (peakDb > capDb) {
            midDb -= peakDb - capDb;
        }
        lowShelves_[size_t(i)].setLowShelf(std::min(xoverLow_, nyquist), lowDb, rate);
        highShelves_[size_t(i)].setHighShelf(std::min(xoverHigh_, nyquist), highDb, rate);
        gains_[size_t(i)] = float(std::pow(10.0, midDb / 20.0));
    }
}

void HallTail::updateModulation()
{
    const double rate = getSampleRate();
    inputLfoL_.setDepth(float(lfoFactor_ * kInputSway * rate));
    inputLfoR_.setDepth(float(lfoFactor_ * kInputSway * rate));
    for (auto& lfo : lineLfos_) {
        lfo.setDepth(float(lfoFactor_ * kLineSway * rate));
    }
    if (!isRunning()) {
        inputLfoL_.snapDepth();
        inputLfoR_.snapDepth();
        for (auto& lfo : lineLfos_) {
            lfo.snapDepth();
        }
    }
}

void HallTail::updateSpin()
{
    spinLfo_.setFrequency(spin_);
    spinLfo_.setDepth(float(spinFactor_));
    wander_.setTarget(wanderMs_ * getSampleRate() / 1000.0);
    if (!isRunning()) {
        spinLfo_.snapDepth();
        wander_.snap();
    }
}

double HallTail::peakLoopGain(int line) const
{
    if (line < 0 || line >= kLines) {
        return 0.0;
    }
    const double rate = getSampleRate();
    double peak = 0.0;
    for (double hz = 10.0; hz < 0.5 * rate; hz *= 1.02) {
        peak = std::max(peak, gains_[size_t(line)] * lowShelves_[size_t(line)].magnitudeAt(hz, rate) *
                                  highShelves_[size_t(line)].magnitudeAt(hz, rate));
    }
    return peak;
}

void HallTail::clear()
{
    dcL_.clear();
    dcR_.clear();
    for (int k = 0; k < kInputs; ++k) {
        inputL_[size_t(k)].clear();
        inputR_[size_t(k)].clear();
    }
    for (int i = 0; i < kLines; ++i) {
        lines_[size_t(i)].clear();
        lineAllpasses_[size_t(i)].clear();
        lowShelves_[size_t(i)].clear();
        highShelves_[size_t(i)].clear();
    }
    inputLfoL_.reset();
    inputLfoR_.reset();
    holdLeft_ = 0;
    for (auto& lfo : lineLfos_) {
        lfo.reset();
    }
    spinLfo_.reset();
    spinL_.clear();
    spinR_.clear();
    wander_.snap();
    output_.clear();
}

void HallTail::processWet(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    float y[kLines];
    for (int s = 0; s < n; ++s) {
        const SizeFade size = nextSizeFade();
        if (holdLeft_ == 0) {
            inputSway_[0] = inputLfoL_.next();
            inputSway_[1] = inputLfoR_.next();
            for (size_t j = 0; j < size_t(kLines / 2); ++j) {
                lineLfos_[j].next(lineSway_[2 * j], lineSway_[2 * j + 1]);
            }
            holdLeft_ = kModulationHold;
        }
        --holdLeft_;
        const float* sway = lineSway_.data();

        // Input diffusion; neighbouring allpasses sway in opposite directions.
        float l = dcL_.process(inL[s]);
        float r = dcR_.process(inR[s]);
        const float swayL = inputSway_[0];
        const float swayR = inputSway_[1];
        for (size_t k = 0; k < size_t(kInputs); ++k) {
            const float dl = (k & 1) ? -swayL : swayL;
            const float dr = (k & 1) ? -swayR : swayR;
            const float bl = float(kInputLeft[k]);
            const float br = float(kInputRight[k]);
            l = inputL_[k].process(l, bl * size.scale + dl, bl * size.oldScale + dl, size);
            r = inputR_[k].process(r, br * size.scale + dr, br * size.oldScale + dr, size);
        }

        // Network outputs (a delay of D samples is a read D - 1 back before
        // this sample's push).
        float sumL = 0.0f;
        float sumR = 0.0f;
        for (size_t i = 0; i < size_t(kLines); ++i) {
            const float base = float(kLineSeconds[i]);
            y[i] = lines_[i].read(base * size.scale + sway[i] - 1.0f, base * size.oldScale + sway[i] - 1.0f, size);
            sumL += kOutLeft[i] * y[i];
            sumR += kOutRight[i] * y[i];
        }

        // Mix and feed back through gain, shelves and allpass.
        hadamard8(y);
        for (size_t i = 0; i < size_t(kLines); ++i) {
            const float in = ((i & 1) ? r : l) * kInjectSign[i] * kInjectGain;
            float z = highShelves_[i].process(lowShelves_[i].process(y[i] + in)) * gains_[i];
            const float base = float(kLineAllpassSeconds[i]);
            const float swing = kAllpassSwayRatio * sway[i];
            z = lineAllpasses_[i].process(z, base * size.scale + swing, base * size.oldScale + swing, size);
            lines_[i].push(flushDenormal(z));
        }

        // Spin comb and output band limit.
        float spinSin = 0.0f;
        float spinCos = 0.0f;
        spinLfo_.next(spinSin, spinCos);
        const float wander = float(wander_.next());
        float oL = spinL_.process(sumL * kOutGain, wander, spinSin);
        float oR = spinR_.process(sumR * kOutGain, wander, spinCos);
        output_.process(oL, oR);
        outL[s] = oL;
        outR[s] = oR;
    }
}

}  // namespace audio::reverb
