#pragma once
// The diffuse tail of a hall: a feedback delay network.
//
// Input, per channel: a DC cut, then ten short allpasses in series whose
// delays an LFO sways slightly (setidiffusion1 sets their gain), turning
// each input click into a dense burst.
//
// Network: eight delay lines of about 125 to 260 ms (times the size factor)
// whose outputs are mixed by an 8 × 8 Hadamard matrix (scaled to be
// orthonormal, so mixing neither adds nor loses energy) and fed back, the
// left input into the even lines and the right into the odd ones. On its way
// back each line passes
//   - its gain, set so that the line falls by 60 dB in setrt60 seconds,
//   - a low shelf and a high shelf: below setxover_low the decay lasts
//     rt60 × setrt60_factor_low, above setxover_high rt60 × setrt60_factor_high,
//   - an allpass (gain setapfeedback) and the delay itself, both swayed by
//     LFOs so the tail does not ring at fixed modes.
// The loop gain is capped below 1 at every frequency, so the network decays
// for every setting. setlfofactor scales all modulation depths.
//
// Output: fixed ± sums of the lines for left and right, a spin comb (a
// feed-forward comb of setwander ms whose gain an LFO of setspin Hz and
// depth setspinfactor turns, a quadrature pair for the two sides), then the
// output high-pass and low-pass, and the base's pre-delay, wet and width.

#include <array>

#include "audio/reverb/stages/Allpass.h"
#include "audio/reverb/stages/Biquad.h"
#include "audio/reverb/stages/DCBlocker.h"
#include "audio/reverb/stages/FeedforwardComb.h"
#include "audio/reverb/stages/Glide.h"
#include "audio/reverb/stages/LoopDelay.h"
#include "audio/reverb/stages/OutputFilters.h"
#include "audio/reverb/stages/ReverbStage.h"
#include "audio/reverb/stages/SineLFO.h"

namespace audio::reverb {

class HallTail : public ReverbStage {
public:
    static constexpr int kLines = 8;
    static constexpr int kInputAllpasses = 10;
    static constexpr double kMaxWanderMs = 50.0;
    // Largest gain of one trip round the network at any frequency.
    static constexpr double kMaxLoopGain = 0.9995;

    HallTail();

    // Gain of the input allpasses (|g| < 1, clamped).
    void setidiffusion1(double g);
    double getidiffusion1() const { return inputDiffusion_; }
    // Gain of the allpass in each line (|g| < 1, clamped).
    void setapfeedback(double g);
    double getapfeedback() const { return apFeedback_; }
    // Mid-band decay time to -60 dB, seconds (> 0).
    void setrt60(double seconds);
    double getrt60() const { return rt60_; }
    void setrt60_factor_low(double factor);
    double getrt60_factor_low() const { return factorLow_; }
    void setrt60_factor_high(double factor);
    double getrt60_factor_high() const { return factorHigh_; }
    void setxover_low(double hz);
    double getxover_low() const { return xoverLow_; }
    void setxover_high(double hz);
    double getxover_high() const { return xoverHigh_; }
    // Modulation depth, 0 … 1 (1: delays sway by about a millisecond).
    void setlfofactor(double factor);
    double getlfofactor() const { return lfoFactor_; }
    // Spin comb: LFO rate in Hz, depth (comb gain) 0 … 1, delay in ms.
    void setspin(double hz);
    double getspin() const { return spin_; }
    void setspinfactor(double factor);
    double getspinfactor() const { return spinFactor_; }
    void setwander(double ms);
    double getwander() const { return wanderMs_; }
    void setoutputhpf(double hz);
    double getoutputhpf() const { return output_.highPass(); }
    void setoutputlpf(double hz);
    double getoutputlpf() const { return output_.lowPass(); }

    // The largest loop gain of line i over frequency, as designed (for checks).
    double peakLoopGain(int line) const;

protected:
    void resize(bool keepContent) override;
    void update() override;
    void clear() override;
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    void updateDecay();
    void updateModulation();
    void updateSpin();

    double inputDiffusion_ = 0.6;
    double apFeedback_ = 0.5;
    double rt60_ = 2.0;
    double factorLow_ = 1.0;
    double factorHigh_ = 1.0;
    double xoverLow_ = 500.0;
    double xoverHigh_ = 5000.0;
    double lfoFactor_ = 0.1;
    double spin_ = 1.0;
    double spinFactor_ = 0.1;
    double wanderMs_ = 10.0;

    DCBlocker dcL_, dcR_;
    std::array<Allpass, kInputAllpasses> inputL_, inputR_;
    SineLFO inputLfoL_, inputLfoR_;
    // The swaying delays hold each LFO value for kModulationHold samples:
    // the read positions move by under 0.01 sample per step, far below
    // hearing, and the reads skip their coefficient while they stand.
    static constexpr int kModulationHold = 8;
    int holdLeft_ = 0;
    std::array<float, 2> inputSway_{};
    std::array<float, kLines> lineSway_{};

    std::array<LoopDelay, kLines> lines_;
    std::array<Allpass, kLines> lineAllpasses_;
    std::array<Biquad, kLines> lowShelves_, highShelves_;
    std::array<float, kLines> gains_{};
    std::array<SineLFO, kLines / 2> lineLfos_;

    FeedforwardComb spinL_, spinR_;
    SineLFO spinLfo_;
    Glide wander_;
    OutputFilters output_;
};

}  // namespace audio::reverb
