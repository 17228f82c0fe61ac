#pragma once
// The room engine: early reflections feeding a room tail, behind an input
// band limit.
//
//   f      = low-pass(high-pass(input))
//   er     = early reflections of f
//   lt     = room tail of (er × send + f)
//   output = input × dry + er × early + lt × late   (the dry input unfiltered)
//
// Parameters (index: meaning, range; presets "Large Vocal Room" and
// "Medium Vocal Room"):
//    0 dry level %            0 … 100       0 / 0
//    1 early level %          0 … 100      10 / 10
//    2 early-to-late send %   0 … 100      20 / 20
//    3 late level %           0 … 100      20 / 20
//    4 size                   1 … 40       20 / 12   (both stages × v/10)
//    5 width                  0 … 240     100 / 100  (reflections v/120, tail v/100)
//    6 pre-delay ms           0 … 500       4 / 2    (tail only)
//    7 decay time s         0.1 … 30        1 / 0.6
//    8 diffusion              0 … 117      98 / 92   (input and cross-feed allpasses v/120)
//    9 spin Hz                0 … 10      3.1 / 2.7  (loop LFO v; output comb
//                                                     0.5·sqrt(100 - (10 - v)²))
//   10 wander                 0 … 100      12 / 12   (w = v/200 + 0.1 for loop and comb)
//   11 input low-pass Hz      0 … rate/2 16000 / 16000
//   12 early low-pass Hz      0 … rate/2 7000 / 8000
//   13 damping Hz             0 … rate/2 5000 / 6000 (tail loop and output)
//   14 bass boost             0 … 20        0 / 0
//   15 bass frequency Hz      0 … rate/2  400 / 400
//   16 input high-pass Hz     0 … rate/2  101 / 94
//
// Bass boost: whenever size, decay or boost is applied, the tail's boost
// becomes (boost / 20) × (size / 10) / decay^1.5, from the current targets;
// a decay target at or below 0 (or any result that is not finite) gives 0.
// The tail limits the boost further so that its loop always decays.
// The lines are sized at construction and in setSampleRate for the largest
// size and pre-delay; nothing allocates while running.

#include <vector>

#include "audio/reverb/EarlyLateMix.h"
#include "audio/reverb/PresetDSP.h"
#include "audio/reverb/stages/EarlyReflections.h"
#include "audio/reverb/stages/OutputFilters.h"
#include "audio/reverb/stages/RoomTail.h"

namespace audio::room {

class RoomDSP : public PresetDSP {
public:
    static constexpr int kParameterCount = 17;

    enum Parameter {
        kDry, kEarly, kSend, kLate, kSize, kWidth, kPreDelay, kDecayTime, kDiffusion, kSpin, kWander,
        kInputLowPass, kEarlyLowPass, kDamping, kBassBoost, kBassFrequency, kInputHighPass
    };

    explicit RoomDSP(double sampleRate);

    void mute() override;
    void setSampleRate(double rate) override;

    static const std::vector<ReverbPreset>& presetTable();
    static const std::vector<ParameterRange>& rangeTable();

    const reverb::EarlyReflections& earlyReflections() const { return earlyref_; }
    const reverb::RoomTail& tail() const { return late_; }
    const reverb::OutputFilters& inputFilters() const { return input_; }
    double getSampleRate() const { return sampleRate_; }
    float dryLevel() const { return mix_.dry; }
    float earlyLevel() const { return mix_.early; }
    float sendLevel() const { return mix_.send; }
    float lateLevel() const { return mix_.late; }

protected:
    void applyParameter(int index, float value) override;
    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    void tuneInput();
    void updateBassBoost();

    double sampleRate_;
    reverb::OutputFilters input_;
    EarlyLateMix mix_;
    reverb::EarlyReflections earlyref_;
    reverb::RoomTail late_;
    // Band-limited input L/R, then the mix's er L/R and tail L/R.
    std::vector<float> scratch_;
};

}  // namespace audio::room
