/*
 * Keeps a node's sample position and rate consistent: prepareToPlay passes the framework's rate to
 * resample, which converts the position before it declares the new rate, while seek and
 * followPosition overwrite the position using the rate already declared.
 */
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
    resample(static_cast<int32_t>(rate));
}

void ProcessorBase::resample(int newRate)
{
    const int oldRate = getSampleRate();
    if (newRate <= 0 || newRate == oldRate) {
        return;
    }
    // A compare-exchange, so a block that advances the position meanwhile is
    // not lost.
    int32_t old = position.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so the conversion is redone from the newest position; for
    // example 22050 at 44100 Hz becomes 24000 at 48000 Hz, still 0.5 s.
    while (!position.compare_exchange_weak(old, rescale(old, oldRate, newRate),
                                           std::memory_order_relaxed)) {
    }
    setSampleRate(newRate);
}

void ProcessorBase::followPosition(const ProcessorBase& clock)
{
    setPosition(rescale(clock.getPosition(), clock.getSampleRate(), getSampleRate()));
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
