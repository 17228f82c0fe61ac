#pragma once
// The classic comb reverberator: parallel feedback combs excited by the mono
// sum of the input, diffused by a chain of allpasses.
//
// Input: (L + R) / 2 through a DC cut (setdccutfreq) and a one-pole low-pass
// (setinputdamp).
//
// Per channel: six feedback combs in parallel, each with a one-pole low-pass
// in its loop (setdamp), so every round trip loses more treble than bass.
// The right channel's combs are half a millisecond longer than the left's,
// which makes the two sides uncorrelated. Each comb's feedback is set so
// that its echoes fall by 60 dB in setrt60 seconds (at low frequencies;
// the damping shortens the treble).
//
// Then, per channel, three diffusers in series, a one-pole low-pass
// (setlpf), two more diffusers and a DC cut, and the base's pre-delay, wet
// and width. The diffusers have the classic form (see Allpass); their lift
// is compensated, so setapfeedback changes the colour, not the level.
//
// CombReverbB extends the same structure (more combs, more diffusers, true
// allpasses, an outer allpass round the output diffusers) through Layout.

#include <array>

#include "audio/reverb/stages/Allpass.h"
#include "audio/reverb/stages/DCBlocker.h"
#include "audio/reverb/stages/DampedComb.h"
#include "audio/reverb/stages/LoopDelay.h"
#include "audio/reverb/stages/OnePoleFilter.h"
#include "audio/reverb/stages/ReverbStage.h"

namespace audio::reverb {

class CombReverb : public ReverbStage {
public:
    static constexpr int kMaxCombs = 18;
    static constexpr int kMaxDiffusers = 6;
    static constexpr int kOutputDiffusers = 2;

    // The layout of a reverberator of this family. Times are seconds at
    // size factor 1; the right channel's combs are half a millisecond
    // longer.
    struct Layout {
        const double* combs;
        int combCount;                 // <= kMaxCombs
        const double* diffusers;       // before the low-pass, both channels
        int diffuserCount;             // <= kMaxDiffusers
        const double* outputLeft;      // kOutputDiffusers after the low-pass
        const double* outputRight;
        double outerSeconds;           // outer allpass round the output diffusers; 0: none
        bool trueAllpasses;            // Schroeder allpasses instead of the classic form
        float combGain;                // scale of the comb sum
    };

    CombReverb();

    // Decay time to -60 dB at low frequencies, seconds (> 0).
    void setrt60(double seconds);
    double getrt60() const { return rt60_; }
    // Cut-off of the combs' loop low-pass, Hz (half the rate or more: none).
    void setdamp(double hz);
    double getdamp() const { return damp_; }
    // Cut-off of the input low-pass, Hz.
    void setinputdamp(double hz);
    double getinputdamp() const { return inputDamp_; }
    // Cut-off of the low-pass between the diffusers, Hz.
    void setlpf(double hz);
    double getlpf() const { return lpf_; }
    // Cut-off of the input and output DC cuts, Hz.
    void setdccutfreq(double hz);
    double getdccutfreq() const { return dcCut_; }
    // Gain of the diffusers (|g| < 1, clamped).
    void setapfeedback(double g);
    double getapfeedback() const { return apFeedback_; }

    int combCount() const { return layout_.combCount; }
    // Feedback of comb k of channel 0 (left) or 1 (right), as set by
    // setrt60 for the current size.
    float combFeedback(int channel, int k) const;

protected:
    explicit CombReverb(const Layout& layout);

    void resize(bool keepContent) override;
    void update() override;
    void clear() override;
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    void updateCombs();
    void designFilters();

    Layout layout_;
    double rt60_ = 1.0;
    double damp_ = 12000.0;
    double inputDamp_ = 16000.0;
    double lpf_ = 10000.0;
    double dcCut_ = 5.0;
    double apFeedback_ = 0.7;
    // Makes up for the classic diffusers' lift (1 with true allpasses).
    float diffuserTrim_ = 1.0f;

    DCBlocker dcIn_;
    OnePoleFilter inputLowPass_;
    std::array<DampedComb, kMaxCombs> combsL_, combsR_;
    std::array<Allpass, kMaxDiffusers> diffusersL_, diffusersR_;
    OnePoleFilter lowPassL_, lowPassR_;
    std::array<Allpass, kOutputDiffusers> outputL_, outputR_;
    LoopDelay outerL_, outerR_;
    DCBlocker dcOutL_, dcOutR_;
};

}  // namespace audio::reverb
