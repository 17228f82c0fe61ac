/*
 * Runs an early-reflection stage and a late-tail stage in series, then sums both with the dry
 * signal. The struct holds nothing but the four levels; the stages and the scratch memory belong
 * to the caller. setUpStages has to come before render, because it is what prepares both stages
 * for the rate.
 */
#include "audio/reverb/EarlyLateMix.h"

namespace audio {

void EarlyLateMix::setUpStages(double rate, reverb::EarlyReflections& earlyStage, double earlyMaxSize,
                               reverb::ReverbStage& lateStage, double lateMaxSize, double maxPreDelayMs)
{
    earlyStage.loadPresetReflection(1);
    earlyStage.setMuteOnChange(false);
    earlyStage.setdryr(0);
    earlyStage.setwet(0);
    earlyStage.setwidth(0.8);
    earlyStage.setLRDelay(0.3);
    earlyStage.setLRCrossApFreq(750, 4);
    earlyStage.setDiffusionApFreq(150, 4);
    earlyStage.prepare(rate, earlyMaxSize, 0.0);

    lateStage.setMuteOnChange(false);
    lateStage.setwet(0);
    lateStage.setdryr(0);
    lateStage.setwidth(1.0);
    lateStage.prepare(rate, lateMaxSize, maxPreDelayMs);
}

void EarlyLateMix::render(reverb::EarlyReflections& earlyStage, reverb::ReverbStage& lateStage, const float* inL,
                          const float* inR, const float* srcL, const float* srcR, float* outL, float* outR, int n,
                          float* scratch) const
{
    float* erL = scratch;
    float* erR = erL + n;
    float* ltL = erR + n;
    float* ltR = ltL + n;

    // Both stages run even when their level is 0: the late stage needs the reflections as input,
    // and its tail keeps moving while unheard.
    earlyStage.processreplace(srcL, srcR, erL, erR, n);
    // The late stage's input goes where its output will be.
    for (int i = 0; i < n; ++i) {
        // With send 0.25, er 0.4 and src 1.0 the tail hears 1.1.
        ltL[i] = erL[i] * send + srcL[i];
        ltR[i] = erR[i] * send + srcR[i];
    }
    lateStage.processreplace(ltL, ltR, ltL, ltR, n);
    const bool withEarly = early > 0.0f;
    const bool withLate = late > 0.0f;
    // src is not read from here on, so writing out can no longer disturb the stages.
    for (int i = 0; i < n; ++i) {
        float l = inL[i] * dry;
        float r = inR[i] * dry;
        if (withEarly) {
            l += erL[i] * early;
            r += erR[i] * early;
        }
        if (withLate) {
            l += ltL[i] * late;
            r += ltR[i] * late;
        }
        outL[i] = l;
        outR[i] = r;
    }
}

}  // namespace audio
