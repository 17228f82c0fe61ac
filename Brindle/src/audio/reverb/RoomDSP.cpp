/*
 * Band-limits the input and renders reflections and tail from that copy, while the dry path keeps
 * the full input. Parameters arrive one at a time through applyParameter and go to the filters,
 * the two stages or the mix. The bass boost differs: it depends on three parameters and is
 * computed again whenever one of them is applied. sampleRate_ follows the tail's own rate and
 * limits the frequencies, so it must be current before the filters are tuned.
 */
#include "audio/reverb/RoomDSP.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audio::room {

namespace {

// Size v reaches both stages as v / 10.
constexpr float kMaxSize = 40.0f;
// Size 20 gives both stages a factor of 2, and the largest size, 40, gives the 4 that the
// constructor prepares the lines for.
constexpr double kSizeDivisor = 10.0;
constexpr float kMaxPreDelayMs = 500.0f;
constexpr double kEarlyWidthDivisor = 120.0;
constexpr double kLateWidthDivisor = 100.0;
constexpr double kDiffusionDivisor = 120.0;
constexpr float kNoLimit = std::numeric_limits<float>::max();

}  // namespace

const std::vector<ReverbPreset>& RoomDSP::presetTable()
{
    static const std::vector<ReverbPreset> presets{
        {"Large Vocal Room", {0, 10, 20, 20, 20, 100, 4, 1, 98, 3.1f, 12, 16000, 7000, 5000, 0, 400, 101}},
        {"Medium Vocal Room", {0, 10, 20, 20, 12, 100, 2, 0.6f, 92, 2.7f, 12, 16000, 8000, 6000, 0, 400, 94}},
    };
    return presets;
}

const std::vector<ParameterRange>& RoomDSP::rangeTable()
{
    static const std::vector<ParameterRange> ranges{
        {0, 100},         // dry
        {0, 100},         // early
        {0, 100},         // send
        {0, 100},         // late
        {1, kMaxSize},    // size
        {0, 240},         // width
        {0, kMaxPreDelayMs},
        {0.1f, 30},       // decay time
        {0, 117},         // diffusion (allpass gains up to 0.975)
        {0, 10},          // spin (keeps the output comb's rate real)
        {0, 100},         // wander
        {0, kNoLimit},    // input low-pass (then half the rate)
        {0, kNoLimit},    // early low-pass
        {0, kNoLimit},    // damping
        {0, 20},          // bass boost
        {0, kNoLimit},    // bass frequency
        {0, kNoLimit},    // input high-pass
    };
    return ranges;
}

// The scratch memory is six buffers of kMaxChunk: two for the band-limited input and four for the
// mix.
RoomDSP::RoomDSP(double sampleRate)
    : PresetDSP(presetTable(), rangeTable()), sampleRate_(sampleRate), scratch_(size_t(6 * kMaxChunk), 0.0f)
{
    EarlyLateMix::setUpStages(sampleRate, earlyref_, kMaxSize / kSizeDivisor, late_, kMaxSize / kSizeDivisor,
                              kMaxPreDelayMs);
    sampleRate_ = late_.getSampleRate();
    tuneInput();
}

void RoomDSP::setSampleRate(double rate)
{
    earlyref_.setSampleRate(rate);
    late_.setSampleRate(rate);
    sampleRate_ = late_.getSampleRate();
    // run applies only parameters whose targets changed, so the filters have to be tuned to the
    // new rate here.
    tuneInput();
}

void RoomDSP::tuneInput()
{
    // The filters clamp to half the rate themselves.
    input_.set(sampleRate_, clampedTarget(kInputHighPass), clampedTarget(kInputLowPass));
}

void RoomDSP::mute()
{
    input_.clear();
    earlyref_.mute();
    late_.mute();
}

void RoomDSP::updateBassBoost()
{
    // The raw target is tested, not the clamped one: a target of 0 gives no boost, although
    // clamping would turn it into 0.1 s.
    const double decay = getParameterValue(kDecayTime);
    double boost = 0.0;
    if (decay > 0.0) {
        // Boost 10, size 20 and decay 4 s give 0.5 × 2 / 8 = 0.125. Reading targets instead of
        // applied values means that after a preset load the first call already sees all three new
        // values, whichever parameter is applied first.
        boost = (double(clampedTarget(kBassBoost)) / 20.0) * (double(clampedTarget(kSize)) / 10.0) /
                std::pow(double(clampedTarget(kDecayTime)), 1.5);
    }
    late_.setbassboost(std::isfinite(boost) ? boost : 0.0);
}

void RoomDSP::applyParameter(int index, float v)
{
    const double nyquist = 0.5 * sampleRate_;
    switch (index) {
    case kDry:
        mix_.dry = v / 100.0f;
        break;
    case kEarly:
        mix_.early = v / 100.0f;
        break;
    case kSend:
        mix_.send = v / 100.0f;
        break;
    case kLate:
        mix_.late = v / 100.0f;
        break;
    case kSize:
        earlyref_.setRSFactor(v / kSizeDivisor);
        late_.setRSFactor(v / kSizeDivisor);
        updateBassBoost();
        break;
    case kWidth:
        // The divisors differ, so width 100 gives the reflections about 0.833 and the tail 1.0.
        earlyref_.setwidth(v / kEarlyWidthDivisor);
        late_.setwidth(v / kLateWidthDivisor);
        break;
    case kPreDelay:
        late_.setPreDelay(v);
        break;
    case kDecayTime:
        late_.setrt60(v);
        updateBassBoost();
        break;
    case kDiffusion:
        late_.setidiffusion1(v / kDiffusionDivisor);
        late_.setodiffusion1(v / kDiffusionDivisor);
        break;
    case kSpin: {
        late_.setspin(v);
        // The second spin follows a quarter ellipse, from 0 at v = 0 to 5 at v = 10, steepest at
        // the start: v = 2 gives 0.5 × sqrt(100 - 64) = 3. The max keeps the root real should v
        // ever leave its range.
        const double offset = 10.0 - double(v);
        late_.setspin2(0.5 * std::sqrt(std::max(0.0, 100.0 - offset * offset)));
        break;
    }
    case kWander: {
        // 0 … 100 maps to 0.1 … 0.6, so wander never reaches zero; 12 gives 0.16.
        const double w = v / 200.0 + 0.1;
        late_.setwander(w);
        late_.setwander2(w);
        break;
    }
    case kInputLowPass:
        input_.setLowPass(std::min(double(v), nyquist));
        break;
    case kEarlyLowPass:
        earlyref_.setoutputlpf(std::min(double(v), nyquist));
        break;
    case kDamping:
        late_.setdamp(std::min(double(v), nyquist));
        late_.setoutputdamp(std::min(double(v), nyquist));
        break;
    case kBassBoost:
        updateBassBoost();
        break;
    case kBassFrequency:
        late_.setbassfreq(std::min(double(v), nyquist));
        break;
    case kInputHighPass:
        input_.setHighPass(std::min(double(v), nyquist));
        break;
    default:
        break;
    }
}

void RoomDSP::processChunk(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    float* fL = scratch_.data();
    float* fR = fL + kMaxChunk;
    input_.process(inL, inR, fL, fR, n);
    // The mix gets the last four buffers. Its source lies in the first two, apart from the output,
    // as render asks.
    mix_.render(earlyref_, late_, inL, inR, fL, fR, outL, outR, n, fR + kMaxChunk);
}

}  // namespace audio::room
