#pragma once
// Sums ten stereo inputs: a 20-channel discrete input bus, even channels
// into the left output, odd channels into the right.
//
// Inputs that nothing feeds are silent; the owner marks which inputs carry a
// signal so the sum skips the others (all are summed until told otherwise).
// The mask is an atomic written on the control side and read once per block.

#include <atomic>
#include <cstdint>

#include "audio/ProcessorBase.h"

namespace audio {

class Mixer : public ProcessorBase {
public:
    static constexpr int kInputChannels = 20;

    Mixer();
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void setInputConnected(int channel, bool connected);
    void setConnectedInputs(uint32_t mask) { connected_.store(mask, std::memory_order_relaxed); }
    uint32_t connectedInputs() const { return connected_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> connected_{(1u << kInputChannels) - 1};
};

}  // namespace audio
