#pragma once
// Source node of a singing track: mixes the blocks of its AI-singer patterns
// at the transport position and applies the singer's loudness factor.
//
// Threads: pattern edits on the control side; fragment operations from any
// thread (the pattern is found and kept alive under the node's mutex, then
// edited under its own); processBlock on the rendering thread, which never
// waits. sourceVolume is an atomic read once per block.

#include <vector>

#include "audio/PatternSourceNode.h"
#include "audio/ai/AISingerPattern.h"

namespace audio {

class AISingerNode : public PatternSourceNode<AISingerPattern> {
public:
    AISingerNode() = default;

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int64_t addPattern(double realStart, double realEnd, double playStart, double playEnd);
    bool setPatternRange(int64_t handle, double realStart, double realEnd, double playStart,
                         double playEnd);
    int64_t addFragment(int64_t handle, std::shared_ptr<Fragment> fragment);
    bool removeFragment(int64_t handle, int64_t fragmentId);
    // A negative handle clears every pattern; otherwise only that pattern.
    void removeAllFragments(int64_t handle);
    // False when no such pattern or the index lies outside its curve.
    bool SetVolumeCurve(int64_t handle, int index, const std::vector<float>& curve);
    // The pattern's curve; empty when there is no such pattern.
    std::vector<float> GetVolumeCurve(int64_t handle);

    void setSourceVolume(float volume);
    float getSourceVolume() const { return sourceVolume.load(std::memory_order_relaxed); }

private:
    std::atomic<float> sourceVolume{1.0f};
};

}  // namespace audio
