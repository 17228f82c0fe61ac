#pragma once
// One clip of an imported audio file on an audio track. The whole file is
// decoded once at the engine rate into two channels (mono stands in for
// both, more channels are folded down to stereo; non-finite samples become
// silence), shared with the other clips of the file (ClipAudio); frame 0 is
// the song sample `realStart`. A pitch-shifted copy is computed offline with
// SoundTouch.
//
// Threads:
// - getBuffer: the rendering thread; returns the buffer that plays, handed
//   over without waiting (a new buffer is published whole, never rewritten
//   in place).
// - SetPitch, setRange, setSampleRate, getWaveform, getRealDuration: the
//   control side (the node serialises range changes). Positions are atomics.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "audio/Handover.h"
#include "audio/PatternPositions.h"
#include "audio/audio/ClipAudio.h"

namespace audio {

class RawAudioPattern {
public:
    using Buffer = juce::AudioBuffer<float>;

    RawAudioPattern(double realStart, double realEnd, double playStart, double playEnd,
                    std::string path, int sampleRate);
    RawAudioPattern(const RawAudioPattern&) = delete;
    RawAudioPattern& operator=(const RawAudioPattern&) = delete;

    int64_t handle() const { return handle_; }

    bool setRange(double realStart, double realEnd, double playStart, double playEnd, bool apply);
    double getRealDuration() const;

    // Rendering thread: the buffer that plays now (may be null before any
    // audio was decoded).
    const Buffer* getBuffer() { return playing_.acquire(); }

    void SetPitch(float semitones);
    float getPitch() const { return pitch_.load(); }

    std::list<std::vector<float>> getWaveform(double start, double duration, int pointPerSec);
    void setSampleRate(int newRate);

    int32_t playStart() const { return positions_.playStart(); }
    int32_t playEnd() const { return positions_.playEnd(); }
    int32_t realStart() const { return positions_.realStart(); }
    int32_t realEnd() const { return positions_.realEnd(); }
    int32_t sampleRate() const { return positions_.sampleRate(); }
    int channels() const { return channels_.load(); }

private:
    // The file's audio as the clip plays `frames` frames of it: the shared
    // buffer when that is its length, else a copy of at most `frames`
    // frames in a new two-channel buffer of `frames` + 1 frames (silence
    // without audio).
    static std::shared_ptr<const Buffer> bufferOf(const std::shared_ptr<const ClipAudio>& audio,
                                                  int64_t frames);
    std::shared_ptr<Buffer> shift(const Buffer& input, float semitones, int rate) const;
    void publishPlaying();  // caller holds pitchMutex_
    static bool isZeroPitch(float p);

    const int64_t handle_;
    PatternPositions positions_;
    std::atomic<int> channels_{1};
    const std::string path_;
    std::atomic<float> pitch_{0.0f};

    std::mutex pitchMutex_;                  // serialises buffer changes
    std::shared_ptr<const Buffer> decoded_;  // guarded by pitchMutex_
    std::shared_ptr<const Buffer> shifted_;  // guarded by pitchMutex_
    Handover<Buffer> playing_;
};

}  // namespace audio
