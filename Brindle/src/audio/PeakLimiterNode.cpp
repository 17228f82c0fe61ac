#include "audio/PeakLimiterNode.h"

#include "audio/Callbacks.h"

namespace audio {

void PeakLimiterNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    meter_.measure(buffer);
    notifyLevel(getNodeId(), meter_.left(), meter_.right());
    if (isPlaying()) {
        advance(buffer.getNumSamples());
    }
}

void PeakLimiterNode::advance(int numSamples)
{
    notifyPosition(getPositionSeconds());
    advancePosition(numSamples);
    const int end = endSample_.load();
    if (end != 0 && getPosition() >= end) {
        notifyPlayEnd();
    }
}

double PeakLimiterNode::getPositionSeconds() const
{
    const int rate = getSampleRate();
    return rate > 0 ? double(getPosition()) / rate : 0.0;
}

}  // namespace audio
