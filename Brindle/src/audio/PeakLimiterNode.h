#pragma once
// Master meter, play clock and output limiter. Measures the whole mix,
// reports its level with its own node id and, while playing, reports the
// play position before each block and advances it. Then it limits each
// channel to kThreshold: the gain drops at once to what keeps a sample at the
// threshold (no look-ahead, so no latency: the clock and export ranges stay
// sample-exact) and recovers with a 20 ms release. While a channel's gain is
// unity and its samples stay at or below the threshold, the output is
// bit-identical to the input. A non-finite sample (NaN or infinity) never
// passes: it is silenced before the meter and the limiter see it, so it
// cannot poison the gain or wipe out the rest of the mix.
//
// Threads: processBlock/advance on the rendering thread; getPosition,
// getPositionSeconds and resetLimiter from any thread (atomics: a reset is
// taken over by the next block).

#include <array>

#include "audio/ConsumerNode.h"
#include "audio/LevelMeter.h"

namespace audio {

class PeakLimiterNode : public ConsumerNode {
public:
    static constexpr float kThreshold = 0.98f;
    static constexpr double kReleaseSeconds = 0.020;

    PeakLimiterNode() = default;

    const juce::String getName() const override { return "PeakLimiterNode"; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void advance(int numSamples) override;

    double getPositionSeconds() const;
    // 0 = never signal the end of play.
    void setEndSample(int endSample) { endSample_.store(endSample); }

    // Both channels start again from unity gain at the next block.
    void resetLimiter() { resetRequested_.store(true); }
    // Current gain of a channel (rendering thread, or while it is idle).
    float limiterGain(int channel) const { return gain_[size_t(channel & 1)]; }

    const LevelMeter& meter() const { return meter_; }

private:
    static void silenceNonFinite(juce::AudioBuffer<float>& buffer);
    void limit(float* samples, int n, float& gain, float peak);

    std::atomic<int32_t> endSample_{0};
    std::atomic<bool> resetRequested_{false};
    std::array<float, 2> gain_{1.0f, 1.0f};
    int releaseRate_ = 0;     // rate the coefficient was computed for
    float releaseCoeff_ = 0;  // per-sample decay of the gain reduction
    LevelMeter meter_;
};

}  // namespace audio
