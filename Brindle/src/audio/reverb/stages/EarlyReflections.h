#pragma once
// Early reflections: the first distinct echoes from the walls, before the
// diffuse tail.
//
// Per channel a tapped delay line plays a pattern of reflections with
// falling gains (loadPresetReflection). Each side also hears the other
// side's reflections a little later (setLRDelay, an interaural delay) and
// with their phase smeared by an allpass (setLRCrossApFreq), as a head
// would. A wide allpass on each output (setDiffusionApFreq) softens the
// pattern's comb colour, and the output filters (setoutputhpf,
// setoutputlpf) band-limit the result. Tap times scale with the size factor
// and cross-fade to their new lengths when it changes.

#include <array>

#include "audio/reverb/stages/Biquad.h"
#include "audio/reverb/stages/CrossfadeDelay.h"
#include "audio/reverb/stages/DelayLine.h"
#include "audio/reverb/stages/FadingTap.h"
#include "audio/reverb/stages/OutputFilters.h"
#include "audio/reverb/stages/ReverbStage.h"

namespace audio::reverb {

class EarlyReflections : public ReverbStage {
public:
    static constexpr int kTaps = 6;
    static constexpr double kMaxLRDelayMs = 20.0;
    // Level of the other side's reflections.
    static constexpr float kCrossGain = 0.5f;

    struct Reflection {
        double seconds;  // at size factor 1
        float gain;
    };
    using Pattern = std::array<Reflection, kTaps>;

    EarlyReflections();

    // 0: a small room, reflections between 4 and 30 ms. 1: the vocal
    // pattern, six reflections per side between 20 and 80 ms, the right
    // side slightly later. Other numbers are ignored (returns false).
    bool loadPresetReflection(int preset);
    int getPresetReflection() const { return preset_; }
    // The pattern of channel 0 (left) or 1 (right).
    const Pattern& reflections(int channel) const { return channel == 0 ? *left_ : *right_; }

    // Delay of the fed-across channel, ms (clamped to [0, kMaxLRDelayMs]).
    void setLRDelay(double ms);
    double getLRDelay() const { return lrDelayMs_; }
    void setLRCrossApFreq(double hz, double octaves);
    double getLRCrossApFreq() const { return crossHz_; }
    double getLRCrossApBandwidth() const { return crossOctaves_; }
    void setDiffusionApFreq(double hz, double octaves);
    double getDiffusionApFreq() const { return diffusionHz_; }
    double getDiffusionApBandwidth() const { return diffusionOctaves_; }
    void setoutputhpf(double hz);
    double getoutputhpf() const { return output_.highPass(); }
    void setoutputlpf(double hz);
    double getoutputlpf() const { return output_.lowPass(); }

protected:
    void resize(bool keepContent) override;
    void update() override;
    void clear() override;
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override;

private:
    void designAllpasses();

    int preset_ = 1;
    const Pattern* left_;
    const Pattern* right_;
    double lrDelayMs_ = 0.0;
    double crossHz_ = 750.0;
    double crossOctaves_ = 4.0;
    double diffusionHz_ = 150.0;
    double diffusionOctaves_ = 4.0;

    DelayLine lineL_, lineR_;
    std::array<FadingTap, kTaps> tapsL_{}, tapsR_{};
    CrossfadeDelay crossDelayL_, crossDelayR_;  // into L (from R), into R (from L)
    Biquad crossApL_, crossApR_, diffusionL_, diffusionR_;
    OutputFilters output_;
};

}  // namespace audio::reverb
