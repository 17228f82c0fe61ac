#pragma once
// A circular delay line with integer and fractional reads.
//
// Sized once by allocate() (control side); push/read never allocate, so the
// line can run on the audio thread. Reads are clamped to the allocated
// length, so a modulated or gliding delay can never read outside the buffer.

#include <cstddef>
#include <vector>

#include "audio/reverb/stages/Denormals.h"

namespace audio::reverb {

class DelayLine {
public:
    // Makes room for delays up to `maxDelay` samples (allocates). With
    // `keepContent`, the most recent samples that fit stay in the line, in
    // order; otherwise the line starts silent.
    void allocate(int maxDelay, bool keepContent = false);
    int maxDelay() const { return maxDelay_; }
    void clear();

    void push(float x)
    {
        pos_ = (pos_ + 1) & mask_;
        buffer_[size_t(pos_)] = x;
    }

    // The sample pushed `d` pushes ago (0 = the last one), d in [0, maxDelay].
    float read(int d) const
    {
        d = d < 0 ? 0 : (d > maxDelay_ ? maxDelay_ : d);
        return buffer_[size_t((pos_ - d) & mask_)];
    }

    // Linear interpolation between the neighbouring integer reads: never
    // amplifies, but dulls the treble at fractional positions (for reads
    // outside loops, where that happens once).
    float readFrac(float d) const
    {
        d = d < 0.0f ? 0.0f : (d > float(maxDelay_) ? float(maxDelay_) : d);
        const int i = int(d);
        const float frac = d - float(i);
        const float a = buffer_[size_t((pos_ - i) & mask_)];
        const float b = buffer_[size_t((pos_ - i - 1) & mask_)];
        return a + frac * (b - a);
    }

    // Where an allpass-interpolated read of `d` samples looks, and its
    // coefficient (see readAllpass). Reads at a fixed delay keep one and
    // skip the division.
    struct AllpassRead {
        float delay = -1.0f;  // the delay it was made for
        int maxDelay = -1;    // the line length it was made for
        int index = 0;
        float eta = 0.0f;
    };
    AllpassRead prepareAllpass(float d) const
    {
        AllpassRead read;
        read.delay = d;
        read.maxDelay = maxDelay_;
        const float hi = float(maxDelay_) - 0.5f;
        d = d < 0.5f ? 0.5f : (d > hi ? hi : d);
        read.index = int(d - 0.5f);
        const float delta = d - float(read.index);
        read.eta = (1.0f - delta) / (1.0f + delta);
        return read;
    }
    // `read` made again unless it was made for `d` and this line.
    void refresh(AllpassRead& read, float d) const
    {
        if (read.delay != d || read.maxDelay != maxDelay_) {
            read = prepareAllpass(d);
        }
    }

    // First-order allpass (Thiran) interpolation: unity gain at every
    // frequency, so a fractional read loses no treble however often a signal
    // goes round a loop through it. `state` is the reader's own memory (its
    // previous output; one per read position, 0 after a clear). The integer
    // part is chosen so the fraction lies in [0.5, 1.5), which keeps the
    // interpolator's pole at |z| <= 1/3. d is clamped to [0.5, maxDelay - 0.5].
    float readAllpass(float d, float& state) const { return readAllpass(prepareAllpass(d), state); }
    float readAllpass(const AllpassRead& read, float& state) const
    {
        const float a = buffer_[size_t((pos_ - read.index) & mask_)];
        const float b = buffer_[size_t((pos_ - read.index - 1) & mask_)];
        state = flushDenormal(read.eta * (a - state) + b);
        return state;
    }

private:
    std::vector<float> buffer_ = std::vector<float>(2, 0.0f);
    int mask_ = 1;
    int pos_ = 0;
    int maxDelay_ = 0;
};

}  // namespace audio::reverb
