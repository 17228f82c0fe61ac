/*
 * Filters the input into scratch memory, sends it through one of three reverberators and adds the
 * unfiltered input as the dry part. Width, pre-delay, decay and damping go to all three, whichever
 * is active, so a switch needs only a new pointer and no replay of settings. active_ and
 * algorithm_ must keep naming the same reverberator. Parameters are applied before the first chunk
 * of a run, so a switch never falls inside a block.
 */
#include "audio/reverb/PlateDSP.h"

#include <algorithm>
#include <limits>

namespace audio::plate {

namespace {

constexpr float kMaxPreDelayMs = 500.0f;
constexpr double kWidthDivisor = 120.0;
// The tank's output low-pass never closes below this.
constexpr double kMinOutputDamping = 16000.0;
constexpr float kNoLimit = std::numeric_limits<float>::max();

// The three reverberators share their fixed setup: wet only, tails kept
// across changes, lines sized for the longest pre-delay (the plate has no
// size parameter).
void setUp(reverb::ReverbStage& stage, double rate)
{
    stage.setdryr(0.0);
    stage.setwetr(1.0);
    stage.setMuteOnChange(false);
    stage.prepare(rate, 1.0, kMaxPreDelayMs);
}

}  // namespace

const std::vector<ReverbPreset>& PlateDSP::presetTable()
{
    static const std::vector<ReverbPreset> presets{
        {"Phat Tank", {0, 100, 2, 150, 10, 1, 50, 10000, 5050}},
        {"Clear Plate", {0, 100, 1, 100, 0, 0.6f, 100, 13000, 7000}},
    };
    return presets;
}

const std::vector<ParameterRange>& PlateDSP::rangeTable()
{
    static const std::vector<ParameterRange> ranges{
        {0, 100},                // dry
        {0, 100},                // wet
        {-kNoLimit, kNoLimit},   // algorithm: values other than 0, 1, 2 are ignored
        {0, 240},                // width
        {0, kMaxPreDelayMs},
        {0.1f, 30},              // decay time
        {0, kNoLimit},           // input high-pass (then half the rate)
        {0, kNoLimit},           // input low-pass
        {0, kNoLimit},           // damping
    };
    return ranges;
}

// active_ starts at nrevb_ to match the initial value of algorithm_. Row 0 asks for algorithm 2,
// so unless the target is changed first, the first run moves on to the tank.
PlateDSP::PlateDSP(double sampleRate)
    : PresetDSP(presetTable(), rangeTable()),
      sampleRate_(sampleRate),
      active_(&nrevb_),
      scratch_(size_t(4 * kMaxChunk), 0.0f)
{
    setUp(nrev_, sampleRate);
    setUp(nrevb_, sampleRate);
    setUp(strev_, sampleRate);
    // No parameter reaches these three tank settings.
    strev_.setdccutfreq(6.0);
    strev_.setspinlimit(12.0);
    strev_.setspindiff(0.15);
    sampleRate_ = strev_.getSampleRate();
    tuneInput();
}

void PlateDSP::setSampleRate(double rate)
{
    nrev_.setSampleRate(rate);
    nrevb_.setSampleRate(rate);
    strev_.setSampleRate(rate);
    // The order matters: the stages take the new rate, sampleRate_ is read back from one of them,
    // and tuneInput then uses it. The filters need that call because run applies only parameters
    // whose targets changed.
    sampleRate_ = strev_.getSampleRate();
    tuneInput();
}

void PlateDSP::tuneInput()
{
    // The filters clamp to half the rate themselves.
    input_.set(sampleRate_, clampedTarget(kInputHighPass), clampedTarget(kInputLowPass));
}

void PlateDSP::mute()
{
    input_.clear();
    nrev_.mute();
    nrevb_.mute();
    strev_.mute();
}

void PlateDSP::applyParameter(int index, float v)
{
    const double nyquist = 0.5 * sampleRate_;
    switch (index) {
    case kDry:
        dry_ = v / 100.0f;
        break;
    case kWet:
        wet_ = v / 100.0f;
        break;
    case kAlgorithm: {
        // Truncated toward zero, as a cast would, without a cast's undefined
        // behaviour for values far outside the int range.
        if (!(v > -1.0f && v < 3.0f)) {
            break;
        }
        // 2.9 becomes 2, and both 0.9 and -0.5 become 0.
        const auto chosen = Algorithm(int(v));
        // A changed value can still mean the same algorithm, such as 1.0 followed by 1.5; leaving
        // here keeps the mute below from cutting the tail in use.
        if (chosen == algorithm_) {
            break;
        }
        reverb::ReverbStage* left = active_;
        algorithm_ = chosen;
        active_ = chosen == kNRev ? static_cast<reverb::ReverbStage*>(&nrev_)
                  : chosen == kNRevB ? static_cast<reverb::ReverbStage*>(&nrevb_)
                                     : static_cast<reverb::ReverbStage*>(&strev_);
        left->mute();
        break;
    }
    case kWidth:
        // 150 / 120 gives a width of 1.25.
        nrev_.setwidth(v / kWidthDivisor);
        nrevb_.setwidth(v / kWidthDivisor);
        strev_.setwidth(v / kWidthDivisor);
        break;
    case kPreDelay:
        nrev_.setPreDelay(v);
        nrevb_.setPreDelay(v);
        strev_.setPreDelay(v);
        break;
    case kDecayTime:
        nrev_.setrt60(v);
        nrevb_.setrt60(v);
        strev_.setrt60(v);
        break;
    case kInputHighPass:
        input_.setHighPass(std::min(double(v), nyquist));
        break;
    case kInputLowPass:
        input_.setLowPass(std::min(double(v), nyquist));
        break;
    case kDamping: {
        const double hz = std::min(double(v), nyquist);
        nrev_.setDampingFrequency(hz);
        nrevb_.setDampingFrequency(hz);
        strev_.setdamp(hz);
        // The lower bound is applied first so that half the rate has the last word. At a rate of
        // 48000, 5050 doubles to 10100 and is raised to 16000, and 9000 gives 18000; at 22050 the
        // result is 11025 for any damping value.
        strev_.setoutputdamp(std::min(std::max(2.0 * v, kMinOutputDamping), nyquist));
        break;
    }
    default:
        break;
    }
}

void PlateDSP::processChunk(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    float* fL = scratch_.data();
    float* fR = fL + kMaxChunk;
    float* rL = fR + kMaxChunk;
    float* rR = rL + kMaxChunk;
    // Filtering into scratch leaves the input intact for the dry path. The loop below reads each
    // input sample before writing the output at the same place, so out may alias in.
    input_.process(inL, inR, fL, fR, n);
    active_->processreplace(fL, fR, rL, rR, n);
    for (int i = 0; i < n; ++i) {
        outL[i] = inL[i] * dry_ + rL[i] * wet_;
        outR[i] = inR[i] * dry_ + rR[i] * wet_;
    }
}

}  // namespace audio::plate
