#include "audio/ProcessorBase.h"

namespace audio {

ProcessorBase::ProcessorBase()
    : ProcessorBase(BusesProperties()
                        .withInput("Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

ProcessorBase::ProcessorBase(const BusesProperties& buses) : juce::AudioProcessor(buses) {}

void ProcessorBase::prepareToPlay(double rate, int)
{
    sampleRate.store(static_cast<int32_t>(rate), std::memory_order_relaxed);
}

void ProcessorBase::seek(double seconds)
{
    const double rate = sampleRate.load(std::memory_order_relaxed);
    position.store(static_cast<int32_t>(rate * seconds), std::memory_order_relaxed);
}

void ProcessorBase::clearBlock(juce::AudioBuffer<float>& buffer)
{
    if (!buffer.hasBeenCleared()) {
        buffer.clear();
    }
}

}  // namespace audio
