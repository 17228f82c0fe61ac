/*
 * Runs one of three reverb engines over a stereo block in place and adds its scaled output to the
 * unchanged input. setPreset leaves type and ratio in one atomic for takePreset to apply at the
 * start of a block, so it never waits for the renderer. Rate changes and mute touch the engines
 * directly and therefore hold an Exclusive claim, during which blocks pass dry.
 */
#include "audio/PresetReverbNode.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio/reverb/HallDSP.h"
#include "audio/reverb/PlateDSP.h"
#include "audio/reverb/RoomDSP.h"

namespace audio {

namespace {

// Ratio bits go in the upper half and the type in the lower, so one atomic store changes both and
// a block never pairs a new type with an old ratio. Type 3 at ratio 1.0 packs to
// 0x3F80000000000003.
uint64_t pack(int presetType, float ratio)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &ratio, sizeof bits);
    return (uint64_t(bits) << 32) | uint32_t(presetType);
}

int typeOf(uint64_t packed)
{
    return int(int32_t(uint32_t(packed)));
}

float ratioOf(uint64_t packed)
{
    const auto bits = uint32_t(packed >> 32);
    float ratio = 0.0f;
    std::memcpy(&ratio, &bits, sizeof ratio);
    return ratio;
}

}  // namespace

// The control side's claim on the engines. It raises `reconfiguring_` and
// waits for a block in progress to end; a block that starts while the claim
// stands sees the flag and passes dry. Both flags are sequentially
// consistent, so of the two sides at least one sees the other's flag.
class PresetReverbNode::Exclusive {
public:
    // The mutex is taken before the flag is raised. Without it, one claim ending would lower the
    // flag while another still works on the engines.
    explicit Exclusive(PresetReverbNode& node) : node_(node), lock_(node.controlMutex_)
    {
        node_.reconfiguring_.store(true);
        while (node_.inBlock_.load()) {
            std::this_thread::yield();
        }
    }
    // The flag drops before `lock_` is destroyed, so the next claim cannot have its own flag
    // cleared.
    ~Exclusive() { node_.reconfiguring_.store(false); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    PresetReverbNode& node_;
    std::lock_guard<std::mutex> lock_;
};

PresetReverbNode::PresetReverbNode(int sampleRate)
    : preset_(pack(0, 0.0f)),
      hall_(std::make_shared<hall::HallDSP>(sampleRate)),
      plate_(std::make_shared<plate::PlateDSP>(sampleRate)),
      room_(std::make_shared<room::RoomDSP>(sampleRate)),
      current_(hall_.get()),
      dry_(size_t(2 * kChunk), 0.0f)
{
    ProcessorBase::setSampleRate(sampleRate);
}

PresetReverbNode::~PresetReverbNode() = default;

void PresetReverbNode::setPreset(int presetType, float db)
{
    // 0 dB gives 1 and -20 dB gives 0.1.
    const auto ratio = static_cast<float>(std::pow(10.0, double(db) / 20.0));
    preset_.store(pack(presetType, ratio));
    // Raised after the value is stored, so a block that sees the flag reads this preset or a newer
    // one.
    presetChanged_.store(true);
    LOG(INFO) << "Ratio " << ratio;
}

int PresetReverbNode::getPreset() const
{
    return typeOf(preset_.load());
}

float PresetReverbNode::getRatio() const
{
    return ratioOf(preset_.load());
}

void PresetReverbNode::setSampleRate(int rate)
{
    // The engines re-size their lines for a new rate only.
    if (rate <= 0 || rate == getSampleRate()) {
        return;
    }
    ProcessorBase::setSampleRate(rate);
    const Exclusive claim(*this);
    hall_->setSampleRate(rate);
    plate_->setSampleRate(rate);
    room_->setSampleRate(rate);
}

void PresetReverbNode::mute()
{
    const Exclusive claim(*this);
    hall_->mute();
    plate_->mute();
    room_->mute();
}

void PresetReverbNode::takePreset()
{
    // The flag is cleared before the value is read: a setPreset arriving in between raises it
    // again, and the next block applies it.
    if (!presetChanged_.exchange(false)) {
        return;
    }
    const uint64_t packed = preset_.load();
    appliedRatio_ = ratioOf(packed);
    const int type = typeOf(packed);
    // The unsigned comparison also rejects negative types, since -1 becomes 4294967295. The new
    // ratio is already in effect by then; the engine stays as it was.
    if (uint32_t(type) >= uint32_t(kPresetCount)) {
        return;
    }
    AbstractDSP* engines[] = {hall_.get(), plate_.get(), room_.get()};
    // Each engine serves two consecutive types: type 3 selects engines[1], the plate, with its
    // preset 1.
    current_ = engines[type / 2];
    current_->loadPreset(type % 2);
}

void PresetReverbNode::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (!enabled_.load() || buffer.getNumChannels() < 2) {
        return;
    }
    // Raised before `reconfiguring_` is read; in the other order a claim could slip in between and
    // share the engines with this block.
    inBlock_.store(true);
    if (reconfiguring_.load()) {
        inBlock_.store(false);
        return;
    }
    takePreset();
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    float* dryLeft = dry_.data();
    float* dryRight = dryLeft + kChunk;
    const int total = buffer.getNumSamples();
    // Works in pieces of at most kChunk because `dry_` holds only that many samples per side.
    for (int offset = 0; offset < total; offset += kChunk) {
        const int n = std::min(kChunk, total - offset);
        float* channels[2] = {left + offset, right + offset};
        std::copy_n(channels[0], n, dryLeft);
        std::copy_n(channels[1], n, dryRight);
        // Input and output are the same pointers, so the engine overwrites the signal; hence the
        // dry copy above.
        current_->run(channels, channels, n);
        for (int i = 0; i < n; ++i) {
            channels[0][i] = channels[0][i] * appliedRatio_ + dryLeft[i];
            channels[1][i] = channels[1][i] * appliedRatio_ + dryRight[i];
        }
    }
    inBlock_.store(false);
}

}  // namespace audio
