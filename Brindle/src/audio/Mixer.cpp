/*
 * Mixes in place: input and output share one buffer, and connected channels are added onto its
 * first two.
 */
#include "audio/Mixer.h"

namespace audio {

Mixer::Mixer()
    : ProcessorBase(BusesProperties()
                        .withInput("Input", juce::AudioChannelSet::discreteChannels(kInputChannels), true)
                        .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

void Mixer::setInputConnected(int channel, bool connected)
{
    // Without this check the shift below could exceed the 32-bit mask.
    if (channel < 0 || channel >= kInputChannels) {
        return;
    }
    const uint32_t bit = 1u << channel;
    if (connected) {
        connected_.fetch_or(bit, std::memory_order_relaxed);
    } else {
        connected_.fetch_and(~bit, std::memory_order_relaxed);
    }
}

void Mixer::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const uint32_t mask = connectedInputs();
    // Channels 0 and 1 already hold the first pair, so adding starts at 2; channel 7 goes to 7 % 2
    // = 1, the right.
    for (int i = 2; i < channels && i < kInputChannels; ++i) {
        if ((mask >> i) & 1u) {
            buffer.addFrom(i % 2, 0, buffer, i, 0, n);
        }
    }
}

}  // namespace audio
