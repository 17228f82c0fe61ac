#pragma once
// A read position on a DelayLine that can move without a click or a pitch
// bend.
//
// When a stage's size changes, every delay of the stage gets a new length.
// Gliding the reads there would bend the pitch of everything still in the
// lines (compounded on every trip round a loop); jumping would tear the
// signal. Instead each tap reads both the old and the new length for a
// short while and cross-fades from one to the other; the tail keeps its
// pitch. Reads are allpass-interpolated (DelayLine::readAllpass), so a tap
// in a loop loses no treble.

#include "audio/reverb/stages/DelayLine.h"

#if defined(__GNUC__) || defined(__clang__)
#define REVERB_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define REVERB_INLINE __forceinline
#else
#define REVERB_INLINE inline
#endif

namespace audio::reverb {

// The size cross-fade of a stage for one sample (ReverbStage::nextSizeFade).
struct SizeFade {
    float scale;      // samples per second of built-in delay, new size
    float oldScale;   // the same for the size being faded out
    float oldWeight;  // weight of the old length, 0 when no fade runs
    bool start;       // the first sample of a fade
};

class FadingTap {
public:
    // Reads `delay` samples back (`oldDelay` while a fade runs; see
    // DelayLine::readAllpass for the range).
    REVERB_INLINE float read(const DelayLine& line, float delay, float oldDelay, const SizeFade& fade)
    {
        if (fade.start) {
            // The current read carries on as the old one; the new one starts
            // from a plain interpolated value, close to what its memory
            // would hold, and fades in from silence anyway.
            oldMemory_ = memory_;
            memory_ = line.readFrac(delay + 1.0f);
        }
        line.refresh(now_, delay);
        const float now = line.readAllpass(now_, memory_);
        if (fade.oldWeight <= 0.0f) {
            return now;
        }
        line.refresh(old_, oldDelay);
        return now + fade.oldWeight * (line.readAllpass(old_, oldMemory_) - now);
    }

    // Without a fade.
    REVERB_INLINE float read(const DelayLine& line, float delay)
    {
        line.refresh(now_, delay);
        return line.readAllpass(now_, memory_);
    }

    void clear()
    {
        memory_ = 0.0f;
        oldMemory_ = 0.0f;
    }

private:
    float memory_ = 0.0f;
    float oldMemory_ = 0.0f;
    // The reads last made, kept while their delays stay.
    DelayLine::AllpassRead now_, old_;
};

}  // namespace audio::reverb
