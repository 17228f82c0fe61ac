#pragma once
// Source node of an imported-audio track: copies the audible part of each of
// its clips into the track at the transport position (a later clip in play
// order replaces an earlier one where they overlap).
//
// Threads: pattern edits and queries on the control side; processBlock on
// the rendering thread, which never waits.

#include <list>
#include <string>
#include <vector>

#include "audio/PatternSourceNode.h"
#include "audio/audio/RawAudioPattern.h"

namespace audio {

class RawAudioNode : public PatternSourceNode<RawAudioPattern> {
public:
    RawAudioNode() = default;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int64_t addPattern(double realStart, double realEnd, double playStart, double playEnd,
                       const std::string& path);
    bool setPatternRange(int64_t handle, double realStart, double realEnd, double playStart,
                         double playEnd, bool apply);
    void setPatternPitch(int64_t handle, float semitones);
    std::list<std::vector<float>> getPatternWaveform(int64_t handle, double start,
                                                     double duration, int resolution);
    double getPatternRealDuration(int64_t handle);
};

}  // namespace audio
