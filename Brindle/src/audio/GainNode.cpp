/*
 * Clamps the gain where it is stored, so processBlock can scale the block without a range check.
 */
#include "audio/GainNode.h"

namespace audio {

void GainNode::setGain(float g)
{
    if (g > 2.0f || g < 0.0f) {
        g = g > 2.0f ? 2.0f : 0.0f;
    }
    gain.store(g, std::memory_order_relaxed);
}

void GainNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain(getGain());
}

}  // namespace audio
