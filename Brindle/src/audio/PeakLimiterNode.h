#pragma once
// Master meter and play clock. Measures the whole mix (the signal passes
// unchanged), reports its level with its own node id and, while playing,
// reports the play position before each block and advances it.
//
// Threads: processBlock/advance on the rendering thread; getPosition and
// getPositionSeconds from any thread (atomics).

#include "audio/ConsumerNode.h"
#include "audio/LevelMeter.h"

namespace audio {

class PeakLimiterNode : public ConsumerNode {
public:
    PeakLimiterNode() = default;

    const juce::String getName() const override { return "PeakLimiterNode"; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void advance(int numSamples) override;

    double getPositionSeconds() const;
    // 0 = never signal the end of play.
    void setEndSample(int endSample) { endSample_.store(endSample); }

    const LevelMeter& meter() const { return meter_; }

private:
    std::atomic<int32_t> endSample_{0};
    LevelMeter meter_;
};

}  // namespace audio
