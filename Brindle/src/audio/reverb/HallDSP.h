#pragma once
// The hall engine: early reflections feeding a diffuse hall tail.
//
//   er     = early reflections of the input
//   lt     = hall tail of (er × send + input)
//   output = input × dry + er × early + lt × late
//
// Parameters (index: meaning, range; presets "Large Vocal Hall" and
// "Small Vocal Hall"):
//    0 dry level %            0 … 100       0 / 0
//    1 early level %          0 … 100      10 / 10
//    2 late level %           0 … 100      20 / 20
//    3 size                   1 … 80       40 / 24   (reflections × v/10, tail × v/80)
//    4 width %                0 … 100     100 / 80
//    5 pre-delay ms           0 … 500      12 / 4    (tail only)
//    6 diffusion              0 … 140      80 / 60   (both tail allpass gains v/140)
//    7 output high-pass Hz    0 … rate/2    4 / 4
//    8 low crossover Hz       0 … rate/2  700 / 500
//    9 low decay factor     0.1 … 10     2.25 / 1.25
//   10 output low-pass Hz     0 … rate/2 6250 / 6250
//   11 high crossover Hz      0 … rate/2 4600 / 5200
//   12 high decay factor    0.1 … 10      0.3 / 0.35
//   13 spin Hz                0 … 10      2.1 / 3.1
//   14 wander ms              0 … 50       17 / 15
//   15 decay time s         0.1 … 30      2.4 / 1.2
//   16 early-to-late send %   0 … 100      23 / 23
//   17 modulation depth %     0 … 100      10 / 10   (0 means 0.1 %)
// The lines are sized at construction and in setSampleRate for the largest
// size and pre-delay; nothing allocates while running.

#include <vector>

#include "audio/reverb/EarlyLateMix.h"
#include "audio/reverb/PresetDSP.h"
#include "audio/reverb/stages/EarlyReflections.h"
#include "audio/reverb/stages/HallTail.h"

namespace audio::hall {

class HallDSP : public PresetDSP {
public:
    static constexpr int kParameterCount = 18;

    enum Parameter {
        kDry, kEarly, kLate, kSize, kWidth, kPreDelay, kDiffusion, kOutputHighPass,
        kLowCrossover, kLowDecayFactor, kOutputLowPass, kHighCrossover, kHighDecayFactor,
        kSpin, kWander, kDecayTime, kSend, kModulation
    };

    explicit HallDSP(double sampleRate);

    void mute() override;
    void setSampleRate(double rate) override;

    static const std::vector<ReverbPreset>& presetTable();
    static const std::vector<ParameterRange>& rangeTable();

    const reverb::EarlyReflections& earlyReflections() const { return earlyref_; }
    const reverb::HallTail& tail() const { return late_; }
    double getSampleRate() const { return sampleRate_; }
    float dryLevel() const { return mix_.dry; }
    float earlyLevel() const { return mix_.early; }
    float sendLevel() const { return mix_.send; }
    float lateLevel() const { return mix_.late; }

protected:
    void applyParameter(int index, float value) override;
    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    double sampleRate_;
    reverb::EarlyReflections earlyref_;
    reverb::HallTail late_;
    EarlyLateMix mix_;
    // For the mix: er L/R, tail L/R.
    std::vector<float> scratch_;
};

}  // namespace audio::hall
