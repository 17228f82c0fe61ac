#pragma once
// Piano preview: plays one of 73 decoded key samples (1.1 s each) when a key
// is previewed. A new note cuts the sounding one with a one-block fade and
// starts at the next block.
//
// Threads: LoadPitch on the control side (decodes, then publishes the new
// sample set; the renderer takes it over without waiting); PlayPitch from the
// control side through atomics; processBlock on the rendering thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/Handover.h"
#include "audio/ProcessorBase.h"

namespace audio {

class PianoNode : public ProcessorBase {
public:
    static constexpr int kKeys = 73;
    static constexpr double kSampleSeconds = 1.1;

    explicit PianoNode(int sampleRate = 44100);

    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Decodes one encoded sample (index 1 ... 73) into slot index - 1. False
    // for an index out of range. Undecodable bytes leave 1.1 s of silence.
    bool LoadPitch(const uint8_t* begin, const uint8_t* end, int index);
    // Starts slot `index` (0 ... 72) at the next block; others play nothing.
    void PlayPitch(int index);

    // Samples held in a slot (control side).
    int64_t sampleLength(int slot);

private:
    using Sample = std::vector<float>;
    using Slots = std::array<std::shared_ptr<const Sample>, kKeys>;

    std::atomic<int32_t> played{0};
    std::atomic<int32_t> pendingIndex{-1};
    int32_t offset = -1;
    int32_t currentIndex = -1;
    std::atomic<bool> trigger{false};

    std::mutex slotsMutex;
    Slots pendingSlots;  // guarded by slotsMutex
    Handover<Slots> slots_;
};

}  // namespace audio
