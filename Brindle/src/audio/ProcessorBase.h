#pragma once
// Base of every processing node of the engine's graph: neutral answers to the
// framework's obligatory questions, plus a small transport of its own (sample
// position, play flag, seek by seconds, node and track identity, sample rate).
//
// Rate changes: a node moves to a new rate through resample(), which keeps
// its position's place in seconds and does nothing when the node already
// runs at that rate. Both the framework's prepareToPlay (when a device opens
// at a new rate) and the engine's own rate change call it, so whichever comes
// first moves the node and the other finds nothing left to do.
//
// Threads: processBlock runs on the thread that renders the graph. The
// transport members (position, playing, sampleRate, nodeId, trackId) are
// relaxed atomics: the control side writes them without a lock and the
// rendering thread sees a change at its next block. resample runs on the
// control side while the graph is not rendered (a device re-opening).

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace audio {

class ProcessorBase : public juce::AudioProcessor {
public:
    ProcessorBase();
    explicit ProcessorBase(const BusesProperties& buses);
    ~ProcessorBase() override = default;

    const juce::String getName() const override { return {}; }
    // Moves the node to the framework's rate (resample).
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void memoryWarningReceived() override {}
    void reset() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    const juce::String getProgramName(int) override { return {}; }
    void setCurrentProgram(int) override {}
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    // position = trunc(sampleRate * seconds), no clamping.
    virtual void seek(double seconds);
    virtual int getPosition() const { return position.load(std::memory_order_relaxed); }
    virtual void setPosition(int samples) { position.store(samples, std::memory_order_relaxed); }
    virtual void play() { playing.store(true, std::memory_order_relaxed); }
    virtual void stop() { playing.store(false, std::memory_order_relaxed); }
    virtual void setNodeId(int id) { nodeId.store(id, std::memory_order_relaxed); }
    virtual void setTrackId(int id) { trackId.store(id, std::memory_order_relaxed); }
    // Declares the rate without touching the position (a node not yet
    // playing, or one whose position is set next).
    virtual void setSampleRate(int rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    // Moves to `newRate`, rescaling the position to keep its place in
    // seconds; nothing happens for the current rate or a rate <= 0.
    virtual void resample(int newRate);
    // Takes over `clock`'s position, converted to this node's rate.
    void followPosition(const ProcessorBase& clock);

    // `samples` at rate `from` as samples at rate `to` (truncated).
    static int32_t rescale(int32_t samples, int from, int to)
    {
        return from > 0 && to > 0 ? static_cast<int32_t>(int64_t(samples) * to / from) : samples;
    }

    bool isPlaying() const { return playing.load(std::memory_order_relaxed); }
    int getNodeId() const { return nodeId.load(std::memory_order_relaxed); }
    int getTrackId() const { return trackId.load(std::memory_order_relaxed); }
    int getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }

protected:
    // Advances the position by one block (nodes that keep time call it).
    // One read-modify-write, so a seek from the control side is never lost.
    void advancePosition(int numSamples)
    {
        position.fetch_add(numSamples, std::memory_order_relaxed);
    }
    static void clearBlock(juce::AudioBuffer<float>& buffer);

    std::atomic<int32_t> position{0};
    std::atomic<bool> playing{false};
    std::atomic<int32_t> nodeId{0};
    std::atomic<int32_t> trackId{0};
    std::atomic<int32_t> sampleRate{44100};
};

}  // namespace audio
