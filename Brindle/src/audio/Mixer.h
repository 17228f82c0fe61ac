#pragma once
// Sums ten stereo inputs: a 20-channel discrete input bus, even channels
// into the left output, odd channels into the right.

#include "audio/ProcessorBase.h"

namespace audio {

class Mixer : public ProcessorBase {
public:
    static constexpr int kInputChannels = 20;

    Mixer();
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
};

}  // namespace audio
