/*
 * Prepares a processor on construction, runs blocks through it on request and releases its
 * resources on destruction. The processor is held by reference and must outlive this object. Both
 * render functions copy each block out before asking for the next, because block() reuses one
 * buffer. Nothing resets the processor between calls, so a second render carries on from the
 * first.
 */
#include "Brindle/audio/support/OfflineRender.h"

#include <algorithm>

namespace vynoa::test {

OfflineRender::OfflineRender(juce::AudioProcessor& processor, double sampleRate, int blockSize)
    : processor_(processor), sampleRate_(sampleRate), blockSize_(blockSize)
{
    processor_.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor_.prepareToPlay(sampleRate, blockSize);
}

OfflineRender::~OfflineRender()
{
    processor_.releaseResources();
}

const juce::AudioBuffer<float>& OfflineRender::block(int numSamples, const float* input)
{
    const int n = numSamples > 0 ? numSamples : blockSize_;
    // Inputs and outputs share the buffer, so the larger count decides: 1 in and 4 out gives 4.
    // The minimum of 2 lets renderStereo read channel 1 of a mono processor.
    const int channels = std::max({2, processor_.getTotalNumInputChannels(),
                                   processor_.getTotalNumOutputChannels()});
    buffer_.setSize(channels, n, false, false, true);
    buffer_.clear();
    if (input != nullptr) {
        for (int c = 0; c < channels; ++c) {
            // The input must hold at least n samples.
            buffer_.copyFrom(c, 0, input, n);
        }
    }
    midi_.clear();
    processor_.processBlock(buffer_, midi_);
    return buffer_;
}

std::vector<float> OfflineRender::render(int numBlocks, int channel)
{
    std::vector<float> out;
    // For example, 10 blocks of 512 reserve 5120 samples up front.
    out.reserve(size_t(numBlocks) * size_t(blockSize_));
    for (int b = 0; b < numBlocks; ++b) {
        const auto& buf = block();
        const float* data = buf.getReadPointer(channel);
        out.insert(out.end(), data, data + buf.getNumSamples());
    }
    return out;
}

std::pair<std::vector<float>, std::vector<float>> OfflineRender::renderStereo(int numBlocks)
{
    std::pair<std::vector<float>, std::vector<float>> out;
    for (int b = 0; b < numBlocks; ++b) {
        const auto& buf = block();
        const int n = buf.getNumSamples();
        out.first.insert(out.first.end(), buf.getReadPointer(0), buf.getReadPointer(0) + n);
        out.second.insert(out.second.end(), buf.getReadPointer(1), buf.getReadPointer(1) + n);
    }
    return out;
}

}  // namespace vynoa::test
