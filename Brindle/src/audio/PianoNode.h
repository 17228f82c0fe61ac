#pragma once
// Piano preview: plays one of 73 decoded key samples (1.1 s each) when a key
// is previewed. A new note cuts the sounding one with a one-block fade and
// starts at the next block.
//
// Each slot keeps its encoded bytes too, so a new device rate decodes the
// samples again at that rate: a key keeps its pitch and length.
//
// Threads: LoadPitch on any thread (the application decodes on a loader
// thread) and resample on the control side; each decodes, then publishes the
// new sample set under the slot lock (a load that met a rate change decodes
// again at the new rate); the renderer takes the set over without waiting;
// PlayPitch from the control side through atomics; processBlock on the
// rendering thread.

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

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Decodes one encoded sample (index 1 ... 73) into slot index - 1. False
    // for an index out of range (nothing changes) and for bytes that cannot
    // be opened or decoded (the slot then holds 1.1 s of silence).
    bool LoadPitch(const uint8_t* begin, const uint8_t* end, int index);
    // Decodes every loaded slot again at the new rate.
    void resample(int newRate) override;
    // Starts slot `index` (0 ... 72) at the next block; others play nothing.
    void PlayPitch(int index);

    // Samples held in a slot (control side).
    int64_t sampleLength(int slot);

private:
    using Sample = std::vector<float>;
    using Slots = std::array<std::shared_ptr<const Sample>, kKeys>;
    using Bytes = std::vector<uint8_t>;

    // 1.1 s at `rate` from `bytes`; `decoded` tells whether they decoded.
    static std::shared_ptr<const Sample> decode(const Bytes& bytes, int rate, bool* decoded);

    std::atomic<int32_t> played{0};
    std::atomic<int32_t> pendingIndex{-1};
    int32_t offset = -1;
    int32_t currentIndex = -1;
    std::atomic<bool> trigger{false};

    std::mutex slotsMutex;
    Slots pendingSlots;  // guarded by slotsMutex
    std::array<std::shared_ptr<const Bytes>, kKeys> encoded_;  // guarded by slotsMutex
    Handover<Slots> slots_;
};

}  // namespace audio
