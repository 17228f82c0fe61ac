#pragma once
// The diffuse tail of a room: a stereo figure-eight loop of delays and
// allpasses, after the tank of Dattorro's plate, at room sizes.
//
// Input, per channel: a DC cut, a one-pole low-pass (setinputdamp) and ten
// short allpass diffusers (setidiffusion1). Each side then also takes the
// other side through an allpass (setodiffusion1), so a sound from one side
// reaches both halves of the loop.
//
// Loop: two halves, each fed by its input plus the end of the other half.
// A half runs an allpass swayed by an LFO (setspin Hz, setwander 0 … 1 of
// 1 ms), a delay, a nested allpass (an allpass whose delay holds a second
// allpass), a one-pole damping low-pass (setdamp), the bass boost, the decay
// gain and a second delay. The decay gain is set per half so that its trip
// falls by 60 dB in setrt60 seconds at the current size (at mid
// frequencies: the damping shortens the treble, the bass boost lengthens
// the bass).
//
// Bass boost: the half's signal plus setbassboost times its low-passed copy
// (setbassfreq). It raises the loop gain of the bass, so it is limited to
// keep every frequency's trip below kMaxLoopGain: the loop always dies away.
//
// Output: each side sums signed taps inside both halves' delays (more of
// the other half than of its own), then an output comb (a feed-forward comb
// whose gain an LFO of setspin2 Hz turns, by setwander2 0 … 1, a quadrature
// pair for the two sides), then the output low-pass (setoutputdamp), and
// the base's pre-delay, wet and width.

#include <array>

#include "audio/reverb/stages/Allpass.h"
#include "audio/reverb/stages/Biquad.h"
#include "audio/reverb/stages/DCBlocker.h"
#include "audio/reverb/stages/FadingTap.h"
#include "audio/reverb/stages/FeedforwardComb.h"
#include "audio/reverb/stages/LoopDelay.h"
#include "audio/reverb/stages/OnePoleFilter.h"
#include "audio/reverb/stages/ReverbStage.h"
#include "audio/reverb/stages/SineLFO.h"

namespace audio::reverb {

class RoomTail : public ReverbStage {
public:
    static constexpr int kInputAllpasses = 10;
    static constexpr int kTapsPerSide = 6;
    // Largest modulation excursion at wander 1, seconds.
    static constexpr double kMaxExcursion = 0.001;
    // Largest gain of one trip round a half at any frequency (the damping
    // and the bass low-pass never lift a frequency, so the trip's largest
    // gain is its decay gain times 1 + the boost).
    static constexpr double kMaxLoopGain = 0.9995;

    RoomTail();

    // Decay time to -60 dB at mid frequencies, seconds (> 0).
    void setrt60(double seconds);
    double getrt60() const { return rt60_; }
    // Gains of the input diffusers and of the cross-feed allpasses (|g| < 1).
    void setidiffusion1(double g);
    double getidiffusion1() const { return inputDiffusion_; }
    void setodiffusion1(double g);
    double getodiffusion1() const { return crossDiffusion_; }
    // Loop damping low-pass, Hz (half the rate or more: none).
    void setdamp(double hz);
    double getdamp() const { return damp_; }
    void setinputdamp(double hz);
    double getinputdamp() const { return inputDamp_; }
    void setoutputdamp(double hz);
    double getoutputdamp() const { return outputDamp_; }
    // Bass boost (>= 0; 0: none) and the cut-off of its low-pass, Hz.
    void setbassboost(double boost);
    double getbassboost() const { return bassBoost_; }
    void setbassfreq(double hz);
    double getbassfreq() const { return bassFreq_; }
    // The boost in use: setbassboost, limited so the loop still decays.
    double effectiveBassBoost() const { return effectiveBoost_; }
    // Loop modulation: LFO rate (Hz) and depth (0 … 1).
    void setspin(double hz);
    double getspin() const { return spin_; }
    void setwander(double factor);
    double getwander() const { return wander_; }
    // Output comb: LFO rate (Hz) and depth (0 … 1).
    void setspin2(double hz);
    double getspin2() const { return spin2_; }
    void setwander2(double factor);
    double getwander2() const { return wander2_; }

protected:
    void resize(bool keepContent) override;
    void update() override;
    void clear() override;
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    struct Half {
        DCBlocker dc;
        OnePoleFilter inputLowPass;
        std::array<Allpass, kInputAllpasses> diffusers;
        Allpass cross;
        Allpass modulated;
        LoopDelay first;
        LoopDelay nested;  // the outer allpass's delay; `inner` sits in it
        Allpass inner;
        OnePoleFilter damping;
        OnePoleFilter bass;
        LoopDelay second;
        float decay = 0.5f;
        std::array<FadingTap, kTapsPerSide> taps{};
        FeedforwardComb comb;
        Biquad output;
    };

    void updateDecay();
    void updateModulation();
    void designFilters();
    float tapSum(int side, const SizeFade& size);

    double rt60_ = 1.0;
    double inputDiffusion_ = 0.7;
    double crossDiffusion_ = 0.7;
    double damp_ = 8000.0;
    double inputDamp_ = 20000.0;
    double outputDamp_ = 10000.0;
    double bassBoost_ = 0.0;
    double bassFreq_ = 400.0;
    double effectiveBoost_ = 0.0;
    double spin_ = 1.0;
    double wander_ = 0.2;
    double spin2_ = 1.0;
    double wander2_ = 0.2;

    std::array<Half, 2> halves_;
    SineLFO loopLfo_;
    SineLFO combLfo_;
};

}  // namespace audio::reverb
