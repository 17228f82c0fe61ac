#pragma once
// Base of every reverb stage (early reflections, tails): sizing, pre-delay,
// the wet/dry/width mix and block processing. A concrete stage only makes
// its wet signal, sample by sample, in processWet.
//
// Output, per sample (wet1 = wet·(width/2 + 0.5), wet2 = wet·(1 - width)/2):
//   outL = revL·wet1 + revR·wet2 + inL·dry
//   outR = revR·wet1 + revL·wet2 + inR·dry
// where rev is the stage's wet signal for the input delayed by the pre-delay
// (the dry part is not delayed).
//
// Memory: every line is sized for the stage's capacity (the largest size
// factor and pre-delay it will be asked for) by setSampleRate and
// setCapacity, which allocate and belong to the control side. Every other
// call is allocation-free and safe on the audio thread; sizes beyond the
// capacity are clamped.
//
// Changes while running: with mute-on-change off (the engines' choice) the
// tails go on across changes of size and rate. Delay lengths and the
// pre-delay then cross-fade from the old length to the new one and levels
// fade, so no change steps the output or bends the pitch of the tail. A
// stage that has not processed since it was built or muted takes every
// setting at once. mute() clears all state and restarts the stage's LFOs and
// noise from their fixed phases and seeds, so a render after it repeats.
//
// Robustness: NaN, Inf and subnormal input samples become 0, huge ones are
// clamped; subnormals are flushed in every feedback path and at the output.
// Output is identical however a signal is cut into blocks.

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/reverb/stages/CrossfadeDelay.h"
#include "audio/reverb/stages/FadingTap.h"
#include "audio/reverb/stages/Smoother.h"

namespace audio::reverb {

class ReverbStage {
public:
    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 384000.0;
    static constexpr double kMinRSFactor = 0.01;

    virtual ~ReverbStage() = default;
    ReverbStage(const ReverbStage&) = delete;
    ReverbStage& operator=(const ReverbStage&) = delete;

    // Recomputes every length and coefficient for `rate` (clamped to
    // [kMinSampleRate, kMaxSampleRate]) and re-sizes the lines. Allocates.
    void setSampleRate(double rate);
    double getSampleRate() const { return rate_; }
    // Largest size factor and pre-delay (ms) the lines are sized for.
    // Allocates; the current settings are clamped into the new capacity.
    void setCapacity(double maxRSFactor, double maxPreDelayMs);
    double getMaxRSFactor() const { return maxRSFactor_; }
    // setSampleRate and setCapacity in one, with one allocation.
    void prepare(double rate, double maxRSFactor, double maxPreDelayMs);
    double getMaxPreDelay() const { return maxPreDelayMs_; }

    // Scales every built-in delay and tap time (> 0; clamped to
    // [kMinRSFactor, capacity]). Times given in ms by a setter are not scaled.
    void setRSFactor(double factor);
    double getRSFactor() const { return rsFactor_; }
    // Delays the wet signal only (ms, clamped to [0, capacity]).
    void setPreDelay(double ms);
    double getPreDelay() const { return preDelayMs_; }
    // true: clear the tails whenever size or rate changes.
    void setMuteOnChange(bool mute) { muteOnChange_ = mute; }
    bool getMuteOnChange() const { return muteOnChange_; }

    // Levels. Wet in dB or as a ratio; dry likewise; width 1 = full stereo,
    // 0 = mono, above 1 wider than the source.
    void setwet(double db);
    double getwet() const;
    void setwetr(double ratio);
    double getwetr() const { return wet_; }
    void setdry(double db);
    double getdry() const;
    void setdryr(double ratio);
    double getdryr() const { return dry_; }
    void setwidth(double width);
    double getwidth() const { return width_; }

    void mute();

    // Processes n frames; out may alias in. Any n works.
    void processreplace(const float* inL, const float* inR, float* outL, float* outR, int n);

protected:
    // Concrete constructors end with setSampleRate(kDefaultSampleRate).
    ReverbStage();

    // Re-sizes the stage's own lines for getSampleRate() and
    // getMaxRSFactor(); with `keepContent` they keep their recent samples.
    virtual void resize(bool keepContent) = 0;
    // Recomputes the stage's lengths and coefficients (no allocation).
    virtual void update() = 0;
    // Clears all state: lines, filters, fades ended at their targets, LFOs and
    // noise back at their start.
    virtual void clear() = 0;
    // The wet signal for n (<= kChunk) pre-delayed input frames.
    virtual void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) = 0;

    // True once the stage has processed since it was built or muted: setters
    // of subclasses fade then, and jump otherwise.
    bool isRunning() const { return running_; }
    // The size for the next sample: call once per processed sample and read
    // every built-in delay through it (FadingTap). A size change that
    // arrives during a fade waits for it to end.
    SizeFade nextSizeFade()
    {
        if (fadeLeft_ == 0) {
            if (currentRs_ == rsFactor_) {
                return {scale_, scale_, 0.0f, false};
            }
            oldScale_ = scale_;
            currentRs_ = rsFactor_;
            scale_ = float(currentRs_ * rate_);
            fadeLeft_ = fadeLength_;
            const SizeFade first{scale_, oldScale_, 1.0f, true};
            --fadeLeft_;
            return first;
        }
        const SizeFade fade{scale_, oldScale_, float(fadeLeft_) / float(fadeLength_), false};
        --fadeLeft_;
        return fade;
    }

    static constexpr int kChunk = 256;

    // Samples a line needs for a delay of `seconds` at `rate` (with room for
    // the interpolation).
    static int samplesFor(double seconds, double rate) { return int(std::ceil(seconds * rate)) + 2; }
    // A setter's value clamped to [lo, hi]; NaN keeps `current`.
    static double clampSetting(double v, double lo, double hi, double current)
    {
        return std::isnan(v) ? current : std::clamp(v, lo, hi);
    }

private:
    // The settings part of setSampleRate (false: rate refused) and of
    // setCapacity.
    bool takeRate(double rate);
    void takeCapacity(double maxRSFactor, double maxPreDelayMs);
    void updateMix();
    void updatePreDelay();
    void resizeAll();
    void endSizeFade();

    double rate_ = kDefaultSampleRate;
    double rsFactor_ = 1.0;
    double maxRSFactor_ = 1.0;
    double preDelayMs_ = 0.0;
    double maxPreDelayMs_ = 0.0;
    bool muteOnChange_ = true;
    bool running_ = false;

    double wet_ = 1.0;
    double dry_ = 0.0;
    double width_ = 1.0;
    Smoother wet1_, wet2_, dryGain_;
    CrossfadeDelay preDelayL_, preDelayR_;

    // Size cross-fade: the size in use and its scale, the one fading out.
    double currentRs_ = 1.0;
    float scale_ = 0.0f;
    float oldScale_ = 0.0f;
    int fadeLeft_ = 0;
    int fadeLength_ = 1;

    std::vector<float> scratch_;  // 6 × kChunk: dry, delayed, wet (L, R)
};

}  // namespace audio::reverb
