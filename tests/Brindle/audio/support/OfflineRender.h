#pragma once
// Drives a processor (one node, or the engine's whole graph while the engine
// is stopped) block by block on the calling thread, as a device would, and
// keeps what it produced.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vynoa::test {

class OfflineRender {
public:
    // Prepares `processor` for `sampleRate` and blocks of `blockSize`.
    OfflineRender(juce::AudioProcessor& processor, double sampleRate, int blockSize);
    ~OfflineRender();
    OfflineRender(const OfflineRender&) = delete;
    OfflineRender& operator=(const OfflineRender&) = delete;

    // Renders one block of `numSamples` (default: the block size) from a
    // cleared buffer, or from `input` on every channel when given. Returns
    // the block (valid until the next call).
    const juce::AudioBuffer<float>& block(int numSamples = -1, const float* input = nullptr);

    // Renders `numBlocks` blocks and returns channel `channel` of all of them
    // concatenated.
    std::vector<float> render(int numBlocks, int channel = 0);
    // Renders blocks and returns both channels concatenated (left, right).
    std::pair<std::vector<float>, std::vector<float>> renderStereo(int numBlocks);

    int blockSize() const { return blockSize_; }
    double sampleRate() const { return sampleRate_; }

private:
    juce::AudioProcessor& processor_;
    double sampleRate_;
    int blockSize_;
    juce::AudioBuffer<float> buffer_;
    juce::MidiBuffer midi_;
};

}  // namespace vynoa::test
