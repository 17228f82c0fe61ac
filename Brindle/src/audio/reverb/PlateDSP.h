#pragma once
// The plate engine: one of three plate-like reverberators behind an input
// band limit.
//
//   f      = low-pass(high-pass(input))
//   r      = the active reverberator's output for f
//   output = input × dry + r × wet
//
// Reverberators (parameter 2): 0 the classic comb reverb (NRev), 1 the dense
// comb reverb (NRevB), 2 the plate tank (PlateTank). Switching mutes the one
// left, so its tail does not come back when it is chosen again.
//
// Parameters (index: meaning, range; presets "Phat Tank" and "Clear Plate"):
//    0 dry level %            0 … 100      0 / 0
//    1 wet level %            0 … 100    100 / 100
//    2 algorithm           0, 1 or 2        2 / 1     (other values ignored)
//    3 width                  0 … 240    150 / 100   (all three × v/120)
//    4 pre-delay ms           0 … 500     10 / 0     (all three)
//    5 decay time s         0.1 … 30       1 / 0.6   (all three)
//    6 input high-pass Hz     0 … rate/2  50 / 100
//    7 input low-pass Hz      0 … rate/2 10000 / 13000
//    8 damping Hz             0 … rate/2 5050 / 7000 (NRev and NRevB: their
//                                        output low-pass; the tank: its loop
//                                        damping, and its output low-pass at
//                                        max(2v, 16000))
// The lines are sized at construction and in setSampleRate; nothing
// allocates while running.

#include <vector>

#include "audio/reverb/NRev.h"
#include "audio/reverb/NRevB.h"
#include "audio/reverb/PresetDSP.h"
#include "audio/reverb/stages/OutputFilters.h"
#include "audio/reverb/stages/PlateTank.h"

namespace audio::plate {

class PlateDSP : public PresetDSP {
public:
    static constexpr int kParameterCount = 9;

    enum Parameter {
        kDry, kWet, kAlgorithm, kWidth, kPreDelay, kDecayTime, kInputHighPass, kInputLowPass, kDamping
    };
    enum Algorithm { kNRev = 0, kNRevB = 1, kStrev = 2 };

    explicit PlateDSP(double sampleRate);

    void mute() override;
    void setSampleRate(double rate) override;

    static const std::vector<ReverbPreset>& presetTable();
    static const std::vector<ParameterRange>& rangeTable();

    const NRev& nrev() const { return nrev_; }
    const NRevB& nrevb() const { return nrevb_; }
    const reverb::PlateTank& strev() const { return strev_; }
    // The reverberator in use.
    const reverb::ReverbStage& active() const { return *active_; }
    Algorithm algorithm() const { return algorithm_; }
    const reverb::OutputFilters& inputFilters() const { return input_; }
    double getSampleRate() const { return sampleRate_; }
    float dryLevel() const { return dry_; }
    float wetLevel() const { return wet_; }

protected:
    void applyParameter(int index, float value) override;
    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    void tuneInput();

    double sampleRate_;
    NRev nrev_;
    NRevB nrevb_;
    reverb::PlateTank strev_;
    reverb::ReverbStage* active_;
    Algorithm algorithm_ = kNRevB;
    // The input band limit (a first-order high-pass, then a second-order
    // low-pass), both channels.
    reverb::OutputFilters input_;
    float dry_ = 0.0f;
    float wet_ = 1.0f;
    // Band-limited input L/R, reverberator output L/R.
    std::vector<float> scratch_;
};

}  // namespace audio::plate
