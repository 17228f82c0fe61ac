/*
 * Turns the hall's parameters into settings for the early reflections and the tail, and renders
 * through the shared mix. The base class holds the targets; at the start of run it calls
 * applyParameter for those that changed, then processChunk for each piece of the block. Levels and
 * the send go into the mix, the rest into one or both stages. Frequencies are limited to half of
 * sampleRate_, which is read back from the tail whenever the rate is set.
 */
#include "audio/reverb/HallDSP.h"

#include <algorithm>
#include <limits>

namespace audio::hall {

namespace {

// Size v reaches the reflections as v / 10 and the tail as v / 80.
constexpr float kMaxSize = 80.0f;
// Size 40 gives the reflections a factor of 4 and the tail 0.5. kMaxSize bounds both the parameter
// range and the sizes the constructor prepares the lines for, so the two limits move together.
constexpr double kEarlySizeDivisor = 10.0;
constexpr double kLateSizeDivisor = 80.0;
constexpr float kMaxPreDelayMs = 500.0f;
constexpr double kDiffusionDivisor = 140.0;
constexpr float kModulationFloor = 0.001f;
constexpr float kNoLimit = std::numeric_limits<float>::max();

}  // namespace

const std::vector<ReverbPreset>& HallDSP::presetTable()
{
    // Values stand in the order of Parameter. The table is static because the base class keeps a
    // reference to it.
    static const std::vector<ReverbPreset> presets{
        {"Large Vocal Hall",
         {0, 10, 20, 40, 100, 12, 80, 4, 700, 2.25f, 6250, 4600, 0.3f, 2.1f, 17, 2.4f, 23, 10}},
        {"Small Vocal Hall",
         {0, 10, 20, 24, 80, 4, 60, 4, 500, 1.25f, 6250, 5200, 0.35f, 3.1f, 15, 1.2f, 23, 10}},
    };
    return presets;
}

const std::vector<ParameterRange>& HallDSP::rangeTable()
{
    static const std::vector<ParameterRange> ranges{
        {0, 100},          // dry
        {0, 100},          // early
        {0, 100},          // late
        {1, kMaxSize},     // size
        {0, 100},          // width
        {0, kMaxPreDelayMs},
        {0, 140},          // diffusion
        {0, kNoLimit},     // output high-pass (then half the rate)
        {0, kNoLimit},     // low crossover
        {0.1f, 10},        // low decay factor
        {0, kNoLimit},     // output low-pass
        {0, kNoLimit},     // high crossover
        {0.1f, 10},        // high decay factor
        {0, 10},           // spin
        {0, float(reverb::HallTail::kMaxWanderMs)},
        {0.1f, 30},        // decay time
        {0, 100},          // send
        {0, 100},          // modulation depth
    };
    return ranges;
}

HallDSP::HallDSP(double sampleRate)
    : PresetDSP(presetTable(), rangeTable()),
      sampleRate_(sampleRate),
      scratch_(size_t(4 * kMaxChunk), 0.0f)
{
    // The base constructor has already put row 0 into the targets, but the stages see none of it
    // until the first run.
    EarlyLateMix::setUpStages(sampleRate, earlyref_, kMaxSize / kEarlySizeDivisor, late_, kMaxSize / kLateSizeDivisor,
                              kMaxPreDelayMs);
    sampleRate_ = late_.getSampleRate();
}

void HallDSP::setSampleRate(double rate)
{
    earlyref_.setSampleRate(rate);
    late_.setSampleRate(rate);
    sampleRate_ = late_.getSampleRate();
}

void HallDSP::mute()
{
    earlyref_.mute();
    late_.mute();
}

void HallDSP::applyParameter(int index, float v)
{
    // The range table serves every rate, so it sets no practical upper bound on frequencies; this
    // is the real limit, 24000 Hz at a rate of 48000.
    const double nyquist = 0.5 * sampleRate_;
    switch (index) {
    case kDry:
        mix_.dry = v / 100.0f;
        break;
    case kEarly:
        mix_.early = v / 100.0f;
        break;
    case kLate:
        mix_.late = v / 100.0f;
        break;
    case kSize:
        earlyref_.setRSFactor(v / kEarlySizeDivisor);
        late_.setRSFactor(v / kLateSizeDivisor);
        break;
    case kWidth:
        earlyref_.setwidth(v / 100.0);
        late_.setwidth(v / 100.0);
        break;
    case kPreDelay:
        late_.setPreDelay(v);
        break;
    case kDiffusion:
        // 80 / 140 sets both gains to about 0.571.
        late_.setidiffusion1(v / kDiffusionDivisor);
        late_.setapfeedback(v / kDiffusionDivisor);
        break;
    case kOutputHighPass:
        earlyref_.setoutputhpf(std::min(double(v), nyquist));
        late_.setoutputhpf(std::min(double(v), nyquist));
        break;
    case kLowCrossover:
        late_.setxover_low(std::min(double(v), nyquist));
        break;
    case kLowDecayFactor:
        late_.setrt60_factor_low(v);
        break;
    case kOutputLowPass:
        earlyref_.setoutputlpf(std::min(double(v), nyquist));
        late_.setoutputlpf(std::min(double(v), nyquist));
        break;
    case kHighCrossover:
        late_.setxover_high(std::min(double(v), nyquist));
        break;
    case kHighDecayFactor:
        late_.setrt60_factor_high(v);
        break;
    case kSpin:
        late_.setspin(v);
        break;
    case kWander:
        late_.setwander(v);
        break;
    case kDecayTime:
        late_.setrt60(v);
        break;
    case kSend:
        mix_.send = v / 100.0f;
        break;
    case kModulation: {
        // The floor replaces only values under kEpsilon, in effect zero: 10 gives 0.1, while 0.05
        // gives 0.0005, which is less than the floor.
        const double depth = v < kEpsilon ? kModulationFloor : v / 100.0;
        late_.setspinfactor(depth);
        late_.setlfofactor(depth);
        break;
    }
    default:
        break;
    }
}

void HallDSP::processChunk(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // The hall has no input filter, so the input is both the dry signal and the source of the
    // stages.
    mix_.render(earlyref_, late_, inL, inR, inL, inR, outL, outR, n, scratch_.data());
}

}  // namespace audio::hall
