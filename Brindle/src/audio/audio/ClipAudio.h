#pragma once
// The decoded samples of one imported file at one rate, as its clips play
// them: a two-channel buffer of the file's frames and one frame of silence
// after them (a mono file's one channel stands in for both; more channels
// were folded down to stereo by the decoder). Non-finite samples (a float
// file holding NaN or infinity) are kept as silence, so no clip carries them
// into the mix.
//
// Clips of one file share one ClipAudio: load() hands out the audio that a
// living holder of the same file (path, size and modification time) at the
// same rate already has, so a pasted or split clip, or a clip whose file the
// import has just read on its own thread, decodes nothing again. The
// register of loaded files holds no audio: the last holder frees it.
//
// Threads: load() and share() from any thread (the register has a mutex of
// its own, held only for lookups); a ClipAudio never changes.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "media/codec/DecodeLimits.h"

namespace audio {

class ClipAudio {
public:
    using Buffer = juce::AudioBuffer<float>;
    using Waveform = std::list<std::vector<float>>;

    // The audio of the file at `path` at `sampleRate`: shared with a living
    // holder, else decoded within the import limits (media::kImportLimits).
    // Null on failure (a log line; `why`, when given, says why). `task` (may
    // be null) stops the decode and receives its progress.
    static std::shared_ptr<const ClipAudio> load(const std::string& path, int sampleRate,
                                                 media::DecodeTask* task = nullptr,
                                                 media::DecodeError* why = nullptr);
    // Registers `audio` as the audio of the file at `path` too (a copy of the
    // file it was decoded from), for load() calls while it lives.
    static void share(const std::shared_ptr<const ClipAudio>& audio, const std::string& path);

    // Points picked from `buffer` (`rate` Hz, stereo or mono) as a clip of
    // `length` seconds draws them: `pointPerSec` single samples per second
    // from `start`, for `duration` seconds cut at `length`; one vector per
    // channel (the first only for mono). Empty for a start past the length.
    static Waveform waveformOf(const Buffer& buffer, bool stereo, int rate, double length,
                               double start, double duration, int pointPerSec);

    ClipAudio(const ClipAudio&) = delete;
    ClipAudio& operator=(const ClipAudio&) = delete;

    // Two channels of frames() + 1 samples.
    const Buffer& buffer() const { return buffer_; }
    // The file's channels as decoded: 1 or 2.
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int64_t frames() const { return frames_; }
    double seconds() const { return double(frames_) / sampleRate_; }
    // The whole clip's points (waveformOf from 0 over its length).
    Waveform waveform(int pointPerSec) const;

private:
    struct FreeDeleter {
        void operator()(float* p) const { std::free(p); }
    };
    using Samples = std::unique_ptr<float, FreeDeleter>;

    // Takes over `left` and (for stereo) `right`, frames + 1 samples each.
    ClipAudio(Samples left, Samples right, int64_t frames, int channels, int sampleRate);
    // Splits packed samples (one or two channels) into the channels of a new
    // ClipAudio; null when they cannot be held.
    static std::shared_ptr<const ClipAudio> fromPacked(float* packed, int64_t count, int channels,
                                                       int sampleRate);

    Samples left_;
    Samples right_;  // null for mono
    int64_t frames_;
    int channels_;
    int sampleRate_;
    Buffer buffer_;  // refers to left_ and right_ (or left_ twice)
};

}  // namespace audio
