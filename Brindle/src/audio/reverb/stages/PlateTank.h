#pragma once
// A plate: the figure-eight allpass-and-delay tank of Dattorro's "Effect
// Design, Part 1" (1997).
//
// Input: (L + R) / 2, a DC cut (setdccutfreq), a one-pole low-pass
// (setinputdamp, the paper's bandwidth) and four allpass diffusers
// (setidiffusion1 for the first two, setidiffusion2 for the others).
//
// Tank: two branches, each fed by the diffused input plus the end of the
// other branch. A branch runs a modulated allpass, a delay, a one-pole
// damping low-pass (setdamp) times the decay, an allpass, a delay, and the
// decay again. The decay gain is set so that a trip round both branches
// falls by 60 dB in setrt60 seconds (at low frequencies; the damping
// shortens the treble).
//
// Output: each side sums seven signed taps inside the other branch's
// delays and allpass and its own, at the paper's positions, which gives two
// uncorrelated sides from the one tank; then the output low-pass
// (setoutputdamp) and the base's pre-delay, wet and width.
//
// Modulation: the two tank allpasses sway with LFOs at setspin and at
// setspin + setspindiff Hz, each smoothed by a low-pass at setspinlimit Hz,
// by up to setwander × 1 ms.
//
// Times follow the paper (at size factor 1) and scale with the size factor.

#include <array>

#include "audio/reverb/stages/Allpass.h"
#include "audio/reverb/stages/Biquad.h"
#include "audio/reverb/stages/DCBlocker.h"
#include "audio/reverb/stages/FadingTap.h"
#include "audio/reverb/stages/LoopDelay.h"
#include "audio/reverb/stages/OnePoleFilter.h"
#include "audio/reverb/stages/ReverbStage.h"
#include "audio/reverb/stages/SineLFO.h"

namespace audio::reverb {

class PlateTank : public ReverbStage {
public:
    static constexpr int kTapsPerSide = 7;
    // Largest modulation excursion at wander 1, seconds.
    static constexpr double kMaxExcursion = 0.001;
    // Largest decay gain (two per branch): the loop always dies away.
    static constexpr double kMaxDecay = 0.9999;

    PlateTank();

    // Decay time to -60 dB at low frequencies, seconds (> 0).
    void setrt60(double seconds);
    double getrt60() const { return rt60_; }
    // The decay gain applied twice per branch (from rt60 and the size).
    double getdecay() const { return decay_; }
    // Tank damping low-pass, Hz (half the rate or more: none).
    void setdamp(double hz);
    double getdamp() const { return damp_; }
    void setinputdamp(double hz);
    double getinputdamp() const { return inputDamp_; }
    void setoutputdamp(double hz);
    double getoutputdamp() const { return outputDamp_; }
    void setdccutfreq(double hz);
    double getdccutfreq() const { return dcCut_; }
    // Input diffuser gains (|g| < 1, clamped).
    void setidiffusion1(double g);
    double getidiffusion1() const { return inputDiffusion1_; }
    void setidiffusion2(double g);
    double getidiffusion2() const { return inputDiffusion2_; }
    // Modulation: LFO rate (Hz), the second LFO's offset (Hz), the smoothing
    // cut-off (Hz) and the depth (0 … 1).
    void setspin(double hz);
    double getspin() const { return spin_; }
    void setspindiff(double hz);
    double getspindiff() const { return spinDiff_; }
    void setspinlimit(double hz);
    double getspinlimit() const { return spinLimit_; }
    void setwander(double factor);
    double getwander() const { return wander_; }

protected:
    void resize(bool keepContent) override;
    void update() override;
    void clear() override;
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    struct Branch {
        Allpass modulated;
        LoopDelay first;
        OnePoleFilter damping;
        Allpass diffuser;
        LoopDelay second;
    };
    void updateDecay();
    void updateModulation();
    void designFilters();
    // The taps of side 0 (left) or 1 (right), summed with their signs.
    float tapSum(int side, const SizeFade& size);

    double rt60_ = 1.0;
    double decay_ = 0.5;
    double damp_ = 10000.0;
    double inputDamp_ = 20000.0;
    double outputDamp_ = 16000.0;
    double dcCut_ = 5.0;
    double inputDiffusion1_ = 0.75;
    double inputDiffusion2_ = 0.625;
    double spin_ = 1.0;
    double spinDiff_ = 0.15;
    double spinLimit_ = 12.0;
    double wander_ = 0.5;

    DCBlocker dcIn_;
    OnePoleFilter inputLowPass_;
    std::array<Allpass, 4> inputDiffusers_;
    std::array<Branch, 2> branches_;
    float decayGain_ = 0.5f;
    std::array<SineLFO, 2> lfos_;
    std::array<OnePoleFilter, 2> lfoSmoothers_;
    std::array<std::array<FadingTap, kTapsPerSide>, 2> taps_{};
    Biquad outputL_, outputR_;
};

}  // namespace audio::reverb
