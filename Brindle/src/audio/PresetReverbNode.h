#pragma once
// The reverb of a singing track's chain (between its source and its pan
// node). It holds three engines (hall, plate, room), of which one is active,
// and adds the active engine's output, scaled by a level in dB, to the
// unchanged dry signal:
//
//   output = engine(input) × 10^(db / 20) + input
//
// Presets (the track's reverb preset index):
//   0 hall "Large Vocal Hall"    1 hall "Small Vocal Hall"
//   2 plate "Phat Tank"          3 plate "Clear Plate"
//   4 room "Large Vocal Room"    5 room "Medium Vocal Room"
// Another index changes neither engine nor preset, only the level.
//
// Switched off, a block passes unchanged and the engines stand still; on
// again, they resume with their old tails. An engine that a preset switch
// leaves keeps its tail too (it is heard again when chosen again).
//
// Threads: setEnabled and setPreset are control-side, lock-free: the preset
// index and the level travel in one atomic word, so a block sees the old pair
// or the new one, and of several calls between two blocks the last wins; the
// preset row is copied into its engine on the rendering thread. setSampleRate
// and mute re-configure the engines from the control side: they wait for a
// running block to end, and a block that starts meanwhile passes dry. The
// rendering thread never allocates, locks or logs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/ProcessorBase.h"

namespace audio {

class AbstractDSP;
namespace hall {
class HallDSP;
}
namespace plate {
class PlateDSP;
}
namespace room {
class RoomDSP;
}

class PresetReverbNode : public ProcessorBase {
public:
    static constexpr int kPresetCount = 6;
    // Frames per channel of the dry copy; longer blocks go in chunks.
    static constexpr int kChunk = 4096;

    explicit PresetReverbNode(int sampleRate = 44100);
    ~PresetReverbNode() override;

    const juce::String getName() const override { return "PresetReverb"; }
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;

    void setEnabled(bool on) { enabled_.store(on); }
    bool isEnabled() const { return enabled_.load(); }
    // Preset index and level in dB (ratio = 10^(db / 20)); logs the ratio.
    void setPreset(int presetType, float db);
    // The pair last set.
    int getPreset() const;
    float getRatio() const;

    // The node's rate and each engine's (allocates; control side). The
    // current rate and rates <= 0 change nothing.
    void setSampleRate(int rate) override;
    // Clears every engine's tails, filters and modulation, so what follows
    // starts from silence and repeats exactly (control side).
    void mute();

    // Rendering-side state, for tests and diagnostics: read it between
    // blocks only.
    const AbstractDSP* currentEngine() const { return current_; }
    float appliedRatio() const { return appliedRatio_; }
    hall::HallDSP& hallEngine() { return *hall_; }
    plate::PlateDSP& plateEngine() { return *plate_; }
    room::RoomDSP& roomEngine() { return *room_; }

private:
    // Holds the rendering thread off the engines while the control side
    // changes them.
    class Exclusive;

    void takePreset();

    std::atomic<bool> enabled_{false};
    // Preset index (low 32 bits) and ratio (float bits, high 32 bits).
    std::atomic<uint64_t> preset_;
    std::atomic<bool> presetChanged_{false};

    std::shared_ptr<hall::HallDSP> hall_;
    std::shared_ptr<plate::PlateDSP> plate_;
    std::shared_ptr<room::RoomDSP> room_;
    AbstractDSP* current_;
    float appliedRatio_ = 0.0f;
    // Left in the first half, right in the second.
    std::vector<float> dry_;

    // The rendering thread is inside a block; the control side wants the
    // engines. Each side raises its flag and then looks at the other's.
    std::atomic<bool> inBlock_{false};
    std::atomic<bool> reconfiguring_{false};
    std::mutex controlMutex_;  // one re-configuration at a time
};

}  // namespace audio
