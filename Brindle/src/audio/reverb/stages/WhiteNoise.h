#pragma once
// Seeded white noise, uniform in [-1, 1): a 32-bit xorshift generator, so a
// given seed always yields the same sequence and reset() replays it.

#include <cstdint>

namespace audio::reverb {

class WhiteNoise {
public:
    explicit WhiteNoise(uint32_t seed = 0x2545F491u) { setSeed(seed); }

    // 0 is not a valid xorshift state and is replaced by a fixed one.
    void setSeed(uint32_t seed)
    {
        seed_ = seed != 0 ? seed : 0x2545F491u;
        reset();
    }
    uint32_t seed() const { return seed_; }
    void reset() { state_ = seed_; }

    float next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Top 24 bits: exactly representable, spread over [-1, 1).
        return float(int32_t(state_ >> 8) - (1 << 23)) * (1.0f / float(1 << 23));
    }

private:
    uint32_t seed_ = 0;
    uint32_t state_ = 0;
};

}  // namespace audio::reverb
