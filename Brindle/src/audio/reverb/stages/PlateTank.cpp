#include "audio/reverb/stages/PlateTank.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

namespace {

// The paper gives its times in samples at this rate.
constexpr double kPaperRate = 29761.0;

constexpr double paper(double samples)
{
    return samples / kPaperRate;
}

constexpr std::array<double, 4> kInputDiffusers{paper(142), paper(107), paper(379), paper(277)};

struct BranchTimes {
    double modulated;
    double first;
    double diffuser;
    double second;
};
constexpr std::array<BranchTimes, 2> kBranches{{
    {paper(672), paper(4453), paper(1800), paper(3720)},
    {paper(908), paper(4217), paper(2656), paper(3163)},
}};

// One output tap: branch (0 left, 1 right), line (0 first delay, 1 the
// diffuser's line, 2 second delay), position and sign, as in the paper.
struct Tap {
    int branch;
    int line;
    double seconds;
    float sign;
};
using Taps = std::array<Tap, PlateTank::kTapsPerSide>;
// Each side reads mostly the other side's branch.
constexpr std::array<Taps, 2> kTaps{{
    {{{1, 0, paper(266), 1.0f},
      {1, 0, paper(2974), 1.0f},
      {1, 1, paper(1913), -1.0f},
      {1, 2, paper(1996), 1.0f},
      {0, 0, paper(1990), -1.0f},
      {0, 1, paper(187), -1.0f},
      {0, 2, paper(1066), -1.0f}}},
    {{{0, 0, paper(353), 1.0f},
      {0, 0, paper(3627), 1.0f},
      {0, 1, paper(1228), -1.0f},
      {0, 2, paper(2673), 1.0f},
      {1, 0, paper(2111), -1.0f},
      {1, 1, paper(335), -1.0f},
      {1, 2, paper(121), -1.0f}}},
}};

// The tank's first allpass diffuses against the input's sign.
constexpr float kDecayDiffusion1 = -0.7f;
// The paper's output gain (0.6) lowered by 14 dB: the tail of a 1 s plate
// then sits about 20 dB below the sound that excites it, where the hall and
// room engines put their mix of reflections and tail.
constexpr float kOutputGain = 0.12f;
constexpr double kMaxSpinHz = 20.0;
// How much longer than its length an allpass in the loop holds the tail.
constexpr double kAllpassWeight = 1.25;

}  // namespace

PlateTank::PlateTank()
{
    lfos_[0].setStartPhase(0.0);
    lfos_[1].setStartPhase(0.25);
    for (auto& b : branches_) {
        b.modulated.setFeedback(kDecayDiffusion1);
    }
    setSampleRate(kDefaultSampleRate);
}

void PlateTank::setrt60(double seconds)
{
    rt60_ = clampSetting(seconds, 0.001, 1000.0, rt60_);
    updateDecay();
}

void PlateTank::setdamp(double hz)
{
    damp_ = clampSetting(hz, 0.0, 1e6, damp_);
    designFilters();
}

void PlateTank::setinputdamp(double hz)
{
    inputDamp_ = clampSetting(hz, 0.0, 1e6, inputDamp_);
    designFilters();
}

void PlateTank::setoutputdamp(double hz)
{
    outputDamp_ = clampSetting(hz, 0.0, 1e6, outputDamp_);
    designFilters();
}

void PlateTank::setdccutfreq(double hz)
{
    dcCut_ = clampSetting(hz, 0.0, 1e6, dcCut_);
    designFilters();
}

void PlateTank::setidiffusion1(double g)
{
    inputDiffusion1_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, inputDiffusion1_);
    inputDiffusers_[0].setFeedback(float(inputDiffusion1_));
    inputDiffusers_[1].setFeedback(float(inputDiffusion1_));
}

void PlateTank::setidiffusion2(double g)
{
    inputDiffusion2_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, inputDiffusion2_);
    inputDiffusers_[2].setFeedback(float(inputDiffusion2_));
    inputDiffusers_[3].setFeedback(float(inputDiffusion2_));
}

void PlateTank::setspin(double hz)
{
    spin_ = clampSetting(hz, 0.0, kMaxSpinHz, spin_);
    updateModulation();
}

void PlateTank::setspindiff(double hz)
{
    spinDiff_ = clampSetting(hz, -kMaxSpinHz, kMaxSpinHz, spinDiff_);
    updateModulation();
}

void PlateTank::setspinlimit(double hz)
{
    spinLimit_ = clampSetting(hz, 0.0, 1e6, spinLimit_);
    updateModulation();
}

void PlateTank::setwander(double factor)
{
    wander_ = clampSetting(factor, 0.0, 1.0, wander_);
    updateModulation();
}

void PlateTank::resize(bool keepContent)
{
    const double rate = getSampleRate();
    const double size = getMaxRSFactor();
    for (size_t k = 0; k < inputDiffusers_.size(); ++k) {
        inputDiffusers_[k].allocate(samplesFor(kInputDiffusers[k] * size, rate), keepContent);
    }
    for (size_t b = 0; b < branches_.size(); ++b) {
        Branch& branch = branches_[b];
        const BranchTimes& t = kBranches[b];
        branch.modulated.allocate(samplesFor(t.modulated * size + kMaxExcursion, rate), keepContent);
        branch.first.allocate(samplesFor(t.first * size, rate), keepContent);
        branch.diffuser.allocate(samplesFor(t.diffuser * size, rate), keepContent);
        branch.second.allocate(samplesFor(t.second * size, rate), keepContent);
    }
}

void PlateTank::update()
{
    designFilters();
    setidiffusion1(inputDiffusion1_);
    setidiffusion2(inputDiffusion2_);
    updateDecay();
    updateModulation();
}

void PlateTank::designFilters()
{
    const double rate = getSampleRate();
    dcIn_.setCutoff(dcCut_, rate);
    inputLowPass_.setLowPass(inputDamp_, rate);
    for (auto& b : branches_) {
        b.damping.setLowPass(damp_, rate);
    }
    outputL_.setLowPass(std::min(outputDamp_, 0.5 * rate), M_SQRT1_2, rate);
    outputR_.setLowPass(std::min(outputDamp_, 0.5 * rate), M_SQRT1_2, rate);
}

void PlateTank::updateDecay()
{
    // A trip round both branches passes the decay gain four times. The
    // allpasses count too, at more than their length: on average they delay
    // a signal by it, but some frequencies circulate longer, and those are
    // what is left to hear late in the tail.
    double trip = 0.0;
    for (const BranchTimes& t : kBranches) {
        trip += t.first + t.second + kAllpassWeight * (t.modulated + t.diffuser);
    }
    trip *= getRSFactor();
    decay_ = std::min(std::pow(10.0, -3.0 * trip / (4.0 * rt60_)), kMaxDecay);
    decayGain_ = float(decay_);
    // The paper's rule for the tank's second allpass: less diffusion for
    // short decays, where it would smear the few echoes there are.
    const float diffusion2 = float(std::clamp(decay_ + 0.15, 0.25, 0.5));
    for (auto& b : branches_) {
        b.diffuser.setFeedback(diffusion2);
    }
}

void PlateTank::updateModulation()
{
    const double rate = getSampleRate();
    const float depth = float(wander_ * kMaxExcursion * rate);
    lfos_[0].setFrequency(spin_);
    lfos_[1].setFrequency(spin_ + spinDiff_);
    for (size_t b = 0; b < lfos_.size(); ++b) {
        lfos_[b].setSampleRate(rate);
        lfos_[b].setDepth(depth);
        lfoSmoothers_[b].setLowPass(spinLimit_, rate);
        if (!isRunning()) {
            lfos_[b].snapDepth();
        }
    }
}

void PlateTank::clear()
{
    dcIn_.clear();
    inputLowPass_.clear();
    for (auto& ap : inputDiffusers_) {
        ap.clear();
    }
    for (auto& b : branches_) {
        b.modulated.clear();
        b.first.clear();
        b.damping.clear();
        b.diffuser.clear();
        b.second.clear();
    }
    for (size_t b = 0; b < lfos_.size(); ++b) {
        lfos_[b].reset();
        lfoSmoothers_[b].clear();
    }
    for (auto& side : taps_) {
        for (auto& tap : side) {
            tap.clear();
        }
    }
    outputL_.clear();
    outputR_.clear();
}

float PlateTank::tapSum(int side, const SizeFade& size)
{
    float sum = 0.0f;
    for (size_t k = 0; k < size_t(kTapsPerSide); ++k) {
        const Tap& tap = kTaps[size_t(side)][k];
        const Branch& b = branches_[size_t(tap.branch)];
        const DelayLine& line = tap.line == 0 ? b.first.line() : tap.line == 1 ? b.diffuser.line() : b.second.line();
        const float t = float(tap.seconds);
        sum += tap.sign * taps_[size_t(side)][k].read(line, t * size.scale, t * size.oldScale, size);
    }
    return sum;
}

void PlateTank::processWet(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    for (int s = 0; s < n; ++s) {
        const SizeFade size = nextSizeFade();
        float x = inputLowPass_.process(dcIn_.process(0.5f * (inL[s] + inR[s])));
        for (size_t k = 0; k < inputDiffusers_.size(); ++k) {
            const float t = float(kInputDiffusers[k]);
            x = inputDiffusers_[k].process(x, t * size.scale, t * size.oldScale, size);
        }

        // The ends of both branches (a delay of D samples is a read D - 1
        // back before this sample's push), each crossing to the other side.
        float ends[2];
        for (size_t b = 0; b < 2; ++b) {
            const float t = float(kBranches[b].second);
            ends[b] = branches_[b].second.read(t * size.scale - 1.0f, t * size.oldScale - 1.0f, size) * decayGain_;
        }
        for (size_t b = 0; b < 2; ++b) {
            Branch& branch = branches_[b];
            const BranchTimes& t = kBranches[b];
            const float sway = lfoSmoothers_[b].process(lfos_[b].next());
            const float modulated = float(t.modulated);
            float a = branch.modulated.process(x + ends[1 - b], modulated * size.scale + sway,
                                               modulated * size.oldScale + sway, size);
            const float first = float(t.first);
            const float delayed = branch.first.read(first * size.scale - 1.0f, first * size.oldScale - 1.0f, size);
            branch.first.push(a);
            a = branch.damping.process(delayed) * decayGain_;
            const float diffuser = float(t.diffuser);
            a = branch.diffuser.process(a, diffuser * size.scale, diffuser * size.oldScale, size);
            branch.second.push(flushDenormal(a));
        }

        float l = kOutputGain * tapSum(0, size);
        float r = kOutputGain * tapSum(1, size);
        outL[s] = outputL_.process(l);
        outR[s] = outputR_.process(r);
    }
}

}  // namespace audio::reverb
