#pragma once
// Master volume: multiplies every channel by a linear gain kept in [0, 2].
// setGain may be called from the control side at any time (atomic, read once
// per block).

#include "audio/ProcessorBase.h"

namespace audio {

class GainNode : public ProcessorBase {
public:
    GainNode() = default;

    const juce::String getName() const override { return "Gain"; }
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Values above 2 store 2, below 0 store 0 (a NaN passes unchanged).
    void setGain(float g);
    float getGain() const { return gain.load(std::memory_order_relaxed); }

protected:
    std::atomic<float> gain{1.0f};
};

}  // namespace audio
