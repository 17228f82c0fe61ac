/*
 * Wraps a derived reverb engine with pre-delay, level mixing and size handling. Audio passes in
 * chunks through the pre-delays into processWet, whose two outputs are then blended with the
 * undelayed input. Changes of rate or capacity reallocate first and then have the engine recompute
 * its settings through update. The running_ flag links the two halves: processing sets it and mute
 * drops it, and while it is down new settings take effect at once instead of gliding.
 */
#include "audio/reverb/stages/ReverbStage.h"

#include <algorithm>
#include <cmath>

#include "audio/reverb/stages/Denormals.h"

namespace audio::reverb {

namespace {

// How fast levels follow their settings.
constexpr double kLevelGlideSeconds = 0.01;
// Length of a pre-delay cross-fade.
constexpr double kPreDelayFadeSeconds = 0.02;
// Length of a size cross-fade: shorter than a trip round any loop at the
// sizes rooms use, so what circulates passes the fade about once.
constexpr double kSizeFadeSeconds = 0.02;

// Rounds to the nearest sample: 12.5 ms at 44100 Hz is 551.25, so 551.
int toSamples(double ms, double rate)
{
    return int(std::lround(ms * rate / 1000.0));
}

}  // namespace

ReverbStage::ReverbStage() : scratch_(size_t(6 * kChunk), 0.0f)
{
    endSizeFade();
    updateMix();
}

// Settles on the target size by making both scales equal, so old and new read positions coincide.
// A scale is samples per second of nominal delay: factor 0.5 at 48 kHz gives 24000, which puts a
// 10 ms delay at 240 samples.
void ReverbStage::endSizeFade()
{
    currentRs_ = rsFactor_;
    scale_ = oldScale_ = float(currentRs_ * rate_);
    fadeLeft_ = 0;
}

void ReverbStage::setSampleRate(double rate)
{
    if (takeRate(rate)) {
        resizeAll();
    }
}

void ReverbStage::setCapacity(double maxRSFactor, double maxPreDelayMs)
{
    takeCapacity(maxRSFactor, maxPreDelayMs);
    resizeAll();
}

// Takes both settings before the single resizeAll, so the buffers are sized once. A rejected rate
// keeps the old one, and the capacity still applies.
void ReverbStage::prepare(double rate, double maxRSFactor, double maxPreDelayMs)
{
    takeRate(rate);
    takeCapacity(maxRSFactor, maxPreDelayMs);
    resizeAll();
}

bool ReverbStage::takeRate(double rate)
{
    if (!std::isfinite(rate) || !(rate > 0.0)) {
        return false;
    }
    rate_ = std::clamp(rate, kMinSampleRate, kMaxSampleRate);
    wet1_.setTime(kLevelGlideSeconds, rate_);
    wet2_.setTime(kLevelGlideSeconds, rate_);
    dryGain_.setTime(kLevelGlideSeconds, rate_);
    fadeLength_ = std::max(1, int(kSizeFadeSeconds * rate_));
    // A new rate ends any size fade: the old lengths no longer mean anything.
    endSizeFade();
    preDelayL_.setFadeLength(std::max(1, int(kPreDelayFadeSeconds * rate_)));
    preDelayR_.setFadeLength(std::max(1, int(kPreDelayFadeSeconds * rate_)));
    return true;
}

void ReverbStage::takeCapacity(double maxRSFactor, double maxPreDelayMs)
{
    if (std::isfinite(maxRSFactor) && maxRSFactor > 0.0) {
        maxRSFactor_ = std::max(maxRSFactor, kMinRSFactor);
    }
    if (std::isfinite(maxPreDelayMs) && maxPreDelayMs >= 0.0) {
        maxPreDelayMs_ = maxPreDelayMs;
    }
    // Current settings must fit the new capacity, since the buffers are sized from it. A value
    // lowered here stays lowered if the capacity grows again.
    rsFactor_ = std::min(rsFactor_, maxRSFactor_);
    preDelayMs_ = std::min(preDelayMs_, maxPreDelayMs_);
    endSizeFade();
}

void ReverbStage::resizeAll()
{
    // Old content is worth keeping only if the mute below won't erase it.
    const bool keep = !muteOnChange_;
    const int preDelay = toSamples(maxPreDelayMs_, rate_);
    preDelayL_.allocate(preDelay, keep);
    preDelayR_.allocate(preDelay, keep);
    resize(keep);
    updatePreDelay();
    update();
    if (muteOnChange_) {
        mute();
    }
}

void ReverbStage::setRSFactor(double factor)
{
    if (!std::isfinite(factor) || !(factor > 0.0)) {
        return;
    }
    factor = std::clamp(factor, kMinRSFactor, maxRSFactor_);
    if (factor == rsFactor_) {
        return;
    }
    rsFactor_ = factor;
    // While audio runs, the scales are left as they are here, so the size does not jump under a
    // sounding tail.
    if (!running_) {
        endSizeFade();
    }
    update();
    if (muteOnChange_) {
        mute();
    }
}

void ReverbStage::setPreDelay(double ms)
{
    if (std::isnan(ms)) {
        return;
    }
    preDelayMs_ = std::clamp(ms, 0.0, maxPreDelayMs_);
    updatePreDelay();
}

void ReverbStage::updatePreDelay()
{
    const int samples = toSamples(preDelayMs_, rate_);
    preDelayL_.setDelay(samples, !running_);
    preDelayR_.setDelay(samples, !running_);
}

// Minus infinity gives ratio 0, which is accepted; a NaN or an overflow to infinity is refused by
// setwetr.
void ReverbStage::setwet(double db)
{
    setwetr(std::pow(10.0, db / 20.0));
}

double ReverbStage::getwet() const
{
    return 20.0 * std::log10(std::fabs(wet_));
}

void ReverbStage::setwetr(double ratio)
{
    if (std::isfinite(ratio)) {
        wet_ = ratio;
        updateMix();
    }
}

void ReverbStage::setdry(double db)
{
    setdryr(std::pow(10.0, db / 20.0));
}

double ReverbStage::getdry() const
{
    return 20.0 * std::log10(std::fabs(dry_));
}

void ReverbStage::setdryr(double ratio)
{
    if (std::isfinite(ratio)) {
        dry_ = ratio;
        updateMix();
    }
}

void ReverbStage::setwidth(double width)
{
    if (std::isfinite(width)) {
        width_ = width;
        updateMix();
    }
}

void ReverbStage::updateMix()
{
    wet1_.setTarget(float(wet_ * (width_ / 2.0 + 0.5)));
    wet2_.setTarget(float(wet_ * (1.0 - width_) / 2.0));
    dryGain_.setTarget(float(dry_));
    if (!running_) {
        wet1_.snap();
        wet2_.snap();
        dryGain_.snap();
    }
}

void ReverbStage::mute()
{
    // Stays down until the next processreplace, so settings changed in between snap into place.
    running_ = false;
    preDelayL_.clear();
    preDelayR_.clear();
    endSizeFade();
    wet1_.snap();
    wet2_.snap();
    dryGain_.snap();
    clear();
}

void ReverbStage::processreplace(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    if (n <= 0 || !inL || !inR || !outL || !outR) {
        return;
    }
    running_ = true;
    float* dryL = scratch_.data();
    float* dryR = dryL + kChunk;
    float* delayedL = dryR + kChunk;
    float* delayedR = delayedL + kChunk;
    float* wetL = delayedR + kChunk;
    float* wetR = wetL + kChunk;
    for (int offset = 0; offset < n; offset += kChunk) {
        const int m = std::min(kChunk, n - offset);
        for (int i = 0; i < m; ++i) {
            // The whole chunk of input is copied before any of its output is written, so
            // processing in place works. The dry copy is taken ahead of the pre-delay, which
            // therefore shifts only the wet sound.
            dryL[i] = sanitize(inL[offset + i]);
            dryR[i] = sanitize(inR[offset + i]);
            delayedL[i] = preDelayL_.process(dryL[i]);
            delayedR[i] = preDelayR_.process(dryR[i]);
        }
        processWet(delayedL, delayedR, wetL, wetR, m);
        for (int i = 0; i < m; ++i) {
            // Each gain advances once per frame and serves both sides, which keeps left and right
            // in step during a glide.
            const float w1 = wet1_.next();
            const float w2 = wet2_.next();
            const float d = dryGain_.next();
            outL[offset + i] = flushDenormal(wetL[i] * w1 + wetR[i] * w2 + dryL[i] * d);
            outR[offset + i] = flushDenormal(wetR[i] * w1 + wetL[i] * w2 + dryR[i] * d);
        }
    }
}

}  // namespace audio::reverb
