#pragma once
// Last node of every track chain: the track's user volume, pan and mute, the
// track's level meter, and during a per-track export the track's own file.
//
// Threads: setGain/setPan/setMute are single-word writes from the control
// side, read once per block. openFile/closeFile run on the control side while
// no device renders the graph (an export renders it on its own thread); the
// file is written on the rendering thread.

#include <memory>
#include <string>

#include "audio/GainNode.h"
#include "audio/LevelMeter.h"

namespace media {
class FFmpegAudioEncoder;
}

namespace audio {

class PanoramaNode : public GainNode {
public:
    PanoramaNode();
    ~PanoramaNode() override;

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Linear balance: pan in [-10, 10] (clamped); +10 hard right, -10 hard
    // left, 0 leaves both sides at 1.
    void setPan(float pan);
    float getLeftGain() const { return leftGain.load(std::memory_order_relaxed); }
    float getRightGain() const { return rightGain.load(std::memory_order_relaxed); }
    void setMute(bool mute) { muted.store(mute, std::memory_order_relaxed); }
    bool isMuted() const { return muted.load(std::memory_order_relaxed); }

    // Starts writing this track's blocks into `path` ("wav" at 16/24/32 bits,
    // "mp3"/"m4a" with `bits` as the bit rate in bit/s). False when the file
    // cannot be opened (logged). The blocks arrive at `inputRate` (the
    // engine's rate; this node's own rate when not given).
    bool openFile(const std::string& path, int channels, int sampleRate, int bits,
                  int inputRate = 0);
    // Finishes the file when one is open. Returns true when a file was
    // completed under its name.
    bool closeFile();
    bool isWriting() const { return writing.load(); }
    // The open file's encoder (null when none), for an export that finishes
    // or discards its files itself.
    const std::shared_ptr<media::FFmpegAudioEncoder>& fileEncoder() const { return encoder; }
    // Stops writing and lets go of the encoder without finishing it (an
    // encoder still open discards its file).
    void detachFile();
    // A write failed during the export; the file is discarded at closeFile.
    bool writeFailed() const { return writeFailed_.load(); }

    // Level meter readings (rendering thread, or while it is idle).
    const LevelMeter& meter() const { return meter_; }

private:
    // Multiplies one channel by `gain` and returns its peak afterwards.
    static float scaleAndPeak(juce::AudioBuffer<float>& buffer, int channel, float gain);

    std::atomic<float> leftGain{1.0f};
    std::atomic<float> rightGain{1.0f};
    LevelMeter meter_;
    std::atomic<bool> muted{false};
    std::atomic<bool> writing{false};
    std::atomic<bool> writeFailed_{false};
    std::shared_ptr<media::FFmpegAudioEncoder> encoder;
};

}  // namespace audio
