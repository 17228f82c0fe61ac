#pragma once
// Reverb slot of a singing track's chain. Until the preset reverbs are in,
// the node passes the signal through unchanged and only keeps its settings
// (switch, preset index, wet ratio) so the interface already works.
//
// Threads: setters on the control side (atomics); processBlock on the
// rendering thread.

#include <atomic>

#include "audio/ProcessorBase.h"

namespace audio {

class PresetReverbNode : public ProcessorBase {
public:
    explicit PresetReverbNode(int sampleRate = 44100) { setSampleRate(sampleRate); }

    const juce::String getName() const override { return "PresetReverb"; }
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    void setEnabled(bool on) { enabled_.store(on); }
    bool isEnabled() const { return enabled_.load(); }
    // Preset index and wet level in dB (ratio = 10^(db / 20)).
    void setPreset(int presetType, float db);
    int getPreset() const { return preset_.load(); }
    float getRatio() const { return ratio_.load(); }

private:
    std::atomic<bool> enabled_{false};
    std::atomic<int> preset_{0};
    std::atomic<float> ratio_{0.0f};
    std::atomic<bool> changed_{false};
};

}  // namespace audio
