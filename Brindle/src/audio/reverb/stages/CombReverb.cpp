/*
 * Builds a stereo reverb tail from one mono excitation. processWet() filters the input sum, feeds
 * it to two banks of parallel combs, scales each bank's sum and passes it through diffusers, a
 * low-pass, output diffusers and a DC cut. The setters store a clamped value and recompute just
 * the coefficients that depend on it, while resize() gives the lines their capacity and update()
 * derives the coefficients again from the stored settings. Layout supplies the times and counts,
 * so one loop structure serves different densities.
 */
#include "audio/reverb/stages/CombReverb.h"

#include <algorithm>
#include <cmath>

namespace audio::reverb {

namespace {

// The classic comb and allpass times (seconds at size factor 1): the combs
// between 56 and 94 ms, no two in a simple ratio; the diffusers short
// enough not to be heard as echoes.
constexpr double kCombs[] = {0.05589, 0.06244, 0.07281, 0.08007, 0.08779, 0.09356};
constexpr double kDiffusers[] = {0.01353, 0.00441, 0.00144};
constexpr double kOutputLeft[] = {0.00230, 0.00168};
constexpr double kOutputRight[] = {0.00207, 0.00157};

// How much longer the right channel's combs are.
constexpr double kStereoSpread = 0.00052;
constexpr float kOuterGain = 0.5f;

// Pole of a one-pole loop low-pass with cut-off `hz`: 0 (no damping) at or
// above half the rate.
float dampingPole(double hz, double rate)
{
    if (hz >= 0.5 * rate) {
        return 0.0f;
    }
    // A cut-off of 12000 Hz at a rate of 48000 gives exp(-pi/2), about 0.21. At 0 Hz the pole is
    // 1, which setDamp() cuts to 0.999.
    return float(std::exp(-2.0 * M_PI * std::max(hz, 0.0) / rate));
}

CombReverb::Layout classicLayout()
{
    // The comb sum is scaled so that the tail of a 1 s reverb sits about
    // 20 dB below the sound that excites it, where the hall and room engines
    // put their mix of reflections and tail: a plate preset at full wet
    // level is then about as loud as theirs.
    return {kCombs, 6, kDiffusers, 3, kOutputLeft, kOutputRight, 0.0, false, 0.11f};
}

}  // namespace

CombReverb::CombReverb() : CombReverb(classicLayout()) {}

// Only the pointers in the layout are copied, so the time arrays must outlive this object.
CombReverb::CombReverb(const Layout& layout) : layout_(layout)
{
    // The counts bound the loops over fixed-size arrays, so larger values would index past their
    // ends.
    layout_.combCount = std::clamp(layout_.combCount, 0, kMaxCombs);
    layout_.diffuserCount = std::clamp(layout_.diffuserCount, 0, kMaxDiffusers);
    setSampleRate(kDefaultSampleRate);
}

void CombReverb::setrt60(double seconds)
{
    rt60_ = clampSetting(seconds, 0.001, 1000.0, rt60_);
    updateCombs();
}

void CombReverb::setdamp(double hz)
{
    damp_ = clampSetting(hz, 0.0, 1e6, damp_);
    updateCombs();
}

void CombReverb::setinputdamp(double hz)
{
    inputDamp_ = clampSetting(hz, 0.0, 1e6, inputDamp_);
    designFilters();
}

void CombReverb::setlpf(double hz)
{
    lpf_ = clampSetting(hz, 0.0, 1e6, lpf_);
    designFilters();
}

void CombReverb::setdccutfreq(double hz)
{
    dcCut_ = clampSetting(hz, 0.0, 1e6, dcCut_);
    designFilters();
}

void CombReverb::setapfeedback(double g)
{
    apFeedback_ = clampSetting(g, -Allpass::kMaxFeedback, Allpass::kMaxFeedback, apFeedback_);
    // An Allpass starts in the true form, so the form is set along with the gain.
    const auto set = [this](Allpass& ap) {
        ap.setFeedback(float(apFeedback_));
        ap.setClassicForm(!layout_.trueAllpasses);
    };
    std::for_each(diffusersL_.begin(), diffusersL_.end(), set);
    std::for_each(diffusersR_.begin(), diffusersR_.end(), set);
    std::for_each(outputL_.begin(), outputL_.end(), set);
    std::for_each(outputR_.begin(), outputR_.end(), set);
    if (layout_.trueAllpasses) {
        diffuserTrim_ = 1.0f;
    } else {
        // Each classic section lifts the energy by (2 - g²) / (1 - g²) and the lifts multiply; the
        // 0.5 in the exponent turns energy into amplitude. With g = 0.7 and five sections the trim
        // is (0.51 / 1.51)^2.5, about 0.066.
        const double g2 = apFeedback_ * apFeedback_;
        const int sections = layout_.diffuserCount + kOutputDiffusers;
        diffuserTrim_ = float(std::pow((1.0 - g2) / (2.0 - g2), 0.5 * sections));
    }
}

float CombReverb::combFeedback(int channel, int k) const
{
    if (k < 0 || k >= layout_.combCount) {
        return 0.0f;
    }
    return (channel == 0 ? combsL_ : combsR_)[size_t(k)].feedback();
}

void CombReverb::resize(bool keepContent)
{
    const double rate = getSampleRate();
    // Capacity follows the largest size factor, not the current one, so the lines have room for
    // any size set later.
    const double size = getMaxRSFactor();
    for (int k = 0; k < layout_.combCount; ++k) {
        combsL_[size_t(k)].allocate(samplesFor(layout_.combs[k] * size, rate), keepContent);
        combsR_[size_t(k)].allocate(samplesFor((layout_.combs[k] + kStereoSpread) * size, rate), keepContent);
    }
    for (int k = 0; k < layout_.diffuserCount; ++k) {
        diffusersL_[size_t(k)].allocate(samplesFor(layout_.diffusers[k] * size, rate), keepContent);
        diffusersR_[size_t(k)].allocate(samplesFor(layout_.diffusers[k] * size, rate), keepContent);
    }
    for (int k = 0; k < kOutputDiffusers; ++k) {
        outputL_[size_t(k)].allocate(samplesFor(layout_.outputLeft[k] * size, rate), keepContent);
        outputR_[size_t(k)].allocate(samplesFor(layout_.outputRight[k] * size, rate), keepContent);
    }
    if (layout_.outerSeconds > 0.0) {
        outerL_.allocate(samplesFor(layout_.outerSeconds * size, rate), keepContent);
        outerR_.allocate(samplesFor(layout_.outerSeconds * size, rate), keepContent);
    }
}

void CombReverb::update()
{
    designFilters();
    // Passing the stored gain back in reapplies it, the form and the trim to the diffusers.
    setapfeedback(apFeedback_);
    updateCombs();
}

void CombReverb::designFilters()
{
    const double rate = getSampleRate();
    dcIn_.setCutoff(dcCut_, rate);
    dcOutL_.setCutoff(dcCut_, rate);
    dcOutR_.setCutoff(dcCut_, rate);
    inputLowPass_.setLowPass(inputDamp_, rate);
    lowPassL_.setLowPass(lpf_, rate);
    lowPassR_.setLowPass(lpf_, rate);
}

void CombReverb::updateCombs()
{
    const double rate = getSampleRate();
    const double size = getRSFactor();
    const float pole = dampingPole(damp_, rate);
    for (int k = 0; k < layout_.combCount; ++k) {
        // A comb of length T falls by g per trip: 60 dB in rt60 seconds.
        const double left = layout_.combs[k] * size;
        const double right = (layout_.combs[k] + kStereoSpread) * size;
        // The gain falls with loop length, so long and short combs die away together: at size 1
        // and an rt60_ of 1 s, 0.05589 s gives 10^-0.168, about 0.680, and its right partner at
        // 0.05641 s about 0.677. DampedComb caps the gain at 0.999, so at size 1 this left comb
        // rings for at most about 386 s, whatever rt60_ asks for.
        combsL_[size_t(k)].setFeedback(float(std::pow(10.0, -3.0 * left / rt60_)));
        combsR_[size_t(k)].setFeedback(float(std::pow(10.0, -3.0 * right / rt60_)));
        combsL_[size_t(k)].setDamp(pole);
        combsR_[size_t(k)].setDamp(pole);
    }
}

void CombReverb::clear()
{
    dcIn_.clear();
    inputLowPass_.clear();
    // Runs to the array limits rather than the layout's counts, so sections the layout leaves out
    // are cleared too.
    for (int k = 0; k < kMaxCombs; ++k) {
        combsL_[size_t(k)].clear();
        combsR_[size_t(k)].clear();
    }
    for (int k = 0; k < kMaxDiffusers; ++k) {
        diffusersL_[size_t(k)].clear();
        diffusersR_[size_t(k)].clear();
    }
    for (int k = 0; k < kOutputDiffusers; ++k) {
        outputL_[size_t(k)].clear();
        outputR_[size_t(k)].clear();
    }
    lowPassL_.clear();
    lowPassR_.clear();
    outerL_.clear();
    outerR_.clear();
    dcOutL_.clear();
    dcOutR_.clear();
}

void CombReverb::processWet(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const Layout& lay = layout_;
    const float spread = float(kStereoSpread);
    const float outer = float(lay.outerSeconds);
    for (int s = 0; s < n; ++s) {
        // Taken once per sample and shared by the delays below, so they cross-fade in step;
        // size.scale turns the layout's seconds into samples.
        const SizeFade size = nextSizeFade();
        // Both inputs are read before this sample's outputs are written, so the output buffers may
        // be the input buffers. Signals of opposite sign in the two channels cancel here and
        // excite no tail.
        const float mono = inputLowPass_.process(dcIn_.process(0.5f * (inL[s] + inR[s])));

        float l = 0.0f;
        float r = 0.0f;
        for (size_t k = 0; k < size_t(lay.combCount); ++k) {
            const float tl = float(lay.combs[k]);
            const float tr = tl + spread;
            l += combsL_[k].process(mono, tl * size.scale, tl * size.oldScale, size);
            r += combsR_[k].process(mono, tr * size.scale, tr * size.oldScale, size);
        }
        l *= lay.combGain;
        r *= lay.combGain;

        for (size_t k = 0; k < size_t(lay.diffuserCount); ++k) {
            const float t = float(lay.diffusers[k]);
            l = diffusersL_[k].process(l, t * size.scale, t * size.oldScale, size);
            r = diffusersR_[k].process(r, t * size.scale, t * size.oldScale, size);
        }
        // The trim already covers the output diffusers, which run further down.
        l = lowPassL_.process(l) * diffuserTrim_;
        r = lowPassR_.process(r) * diffuserTrim_;

        // The output diffusers, inside the outer allpass's loop when there
        // is one (an allpass whose delay holds allpasses is still one).
        const auto outputDiffusers = [&](std::array<Allpass, kOutputDiffusers>& aps, const double* times, float x) {
            for (size_t k = 0; k < size_t(kOutputDiffusers); ++k) {
                const float t = float(times[k]);
                x = aps[k].process(x, t * size.scale, t * size.oldScale, size);
            }
            return x;
        };
        if (outer > 0.0f) {
            // The line is read before this sample is pushed, which adds one sample to the loop;
            // the 1.0 taken off makes up for it.
            const float dl = outerL_.read(outer * size.scale - 1.0f, outer * size.oldScale - 1.0f, size);
            const float dr = outerR_.read(outer * size.scale - 1.0f, outer * size.oldScale - 1.0f, size);
            // ul is the delayed signal after the output diffusers and stands in for the plain
            // delay output in v = x + g·u, y = u - g·v. Each call advances the diffusers' lines,
            // so it must run once per channel and sample.
            const float ul = outputDiffusers(outputL_, lay.outputLeft, dl);
            const float ur = outputDiffusers(outputR_, lay.outputRight, dr);
            const float vl = flushDenormal(l + kOuterGain * ul);
            const float vr = flushDenormal(r + kOuterGain * ur);
            outerL_.push(vl);
            outerR_.push(vr);
            l = ul - kOuterGain * vl;
            r = ur - kOuterGain * vr;
        } else {
            l = outputDiffusers(outputL_, lay.outputLeft, l);
            r = outputDiffusers(outputR_, lay.outputRight, r);
        }
        outL[s] = dcOutL_.process(l);
        outR[s] = dcOutR_.process(r);
    }
}

}  // namespace audio::reverb
