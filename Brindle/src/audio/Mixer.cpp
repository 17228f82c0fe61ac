#include "audio/Mixer.h"

namespace audio {

Mixer::Mixer()
    : ProcessorBase(BusesProperties()
                        .withInput("Input", juce::AudioChannelSet::discreteChannels(kInputChannels), true)
                        .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

void Mixer::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    for (int i = 2; i < channels; ++i) {
        buffer.addFrom(i % 2, 0, buffer, i, 0, n);
    }
}

}  // namespace audio
