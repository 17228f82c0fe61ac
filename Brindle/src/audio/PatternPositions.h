#pragma once
// Where a pattern sits on the song timeline, in samples at the engine rate:
// the real range (its full extent) and the play range (its audible window).
// Shared by the AI-singer and imported-audio patterns.
//
// Threads: written by the control side, which serialises changes; read by
// the rendering thread without a lock (every value is an atomic).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace audio {

class PatternPositions {
public:
    explicit PatternPositions(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : 44100) {}

    int32_t playStart() const { return playStart_.load(std::memory_order_relaxed); }
    int32_t playEnd() const { return playEnd_.load(std::memory_order_relaxed); }
    int32_t realStart() const { return realStart_.load(std::memory_order_relaxed); }
    int32_t realEnd() const { return realEnd_.load(std::memory_order_relaxed); }
    int32_t sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }

    // Seconds to samples at the current rate, truncated toward zero.
    int32_t toSamples(double seconds) const
    {
        return static_cast<int32_t>(std::trunc(double(sampleRate()) * seconds));
    }

    // Each start is clamped to its end, so a range is never reversed.
    void setReal(int32_t start, int32_t end)
    {
        realEnd_.store(end);
        realStart_.store(std::min(start, end));
    }
    void setPlay(int32_t start, int32_t end)
    {
        playEnd_.store(end);
        playStart_.store(std::min(start, end));
    }

    // Moves both ranges by `delta` samples.
    void shift(int32_t delta)
    {
        playStart_.store(playStart() + delta);
        playEnd_.store(playEnd() + delta);
        realStart_.store(realStart() + delta);
        realEnd_.store(realEnd() + delta);
    }

    // Converts every position to `newRate`; false (and no change) when either
    // rate is not positive.
    bool setSampleRate(int newRate)
    {
        const int oldRate = sampleRate();
        if (newRate <= 0 || oldRate <= 0) {
            return false;
        }
        const auto rescale = [&](int32_t v) {
            return static_cast<int32_t>(int64_t(v) * newRate / oldRate);
        };
        setReal(rescale(realStart()), rescale(realEnd()));
        setPlay(rescale(playStart()), rescale(playEnd()));
        sampleRate_.store(newRate);
        return true;
    }

private:
    std::atomic<int32_t> playStart_{0};
    std::atomic<int32_t> playEnd_{0};
    std::atomic<int32_t> realStart_{0};
    std::atomic<int32_t> realEnd_{0};
    std::atomic<int32_t> sampleRate_;
};

}  // namespace audio
