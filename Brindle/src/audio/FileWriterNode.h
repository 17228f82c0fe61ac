#pragma once
// The export writer: owns the export thread, which pulls blocks of kBlock
// frames (and a short last block) from a processor (the engine's whole graph)
// from the start sample up to, and never past, the end sample, hands each
// block to the whole-mix encoder when `writing` is on, reports progress and
// finally hands the outcome to the end handler. It is not a graph node.
//
// Threads: configuration, start, stop and cancel on the control side; the
// loop, the progress callback and the end handler on the export thread.
// setPosition (a seek during the export) and cancel may come at any time.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/codec/AudioFormat.h"

namespace media {
class FFmpegAudioEncoder;
}

namespace audio {

class FileWriterNode {
public:
    static constexpr int kBlock = 256;
    // Rendered blocks are handed to the whole-mix encoder in batches of this
    // many frames: fewer, larger encoder calls, and the graph and the codec
    // each keep the caches for a while.
    static constexpr int kBatch = 16 * kBlock;

    enum class Outcome { Finished, Failed };
    // Runs on the export thread once the loop has rendered up to the end
    // sample (Finished) or a write failed (Failed); never after a cancel.
    using EndHandler = std::function<void(Outcome)>;
    // Asked after every block on the export thread: true when a writer other
    // than this node's encoder (a track's file) has failed.
    using FailureProbe = std::function<bool()>;

    FileWriterNode();
    ~FileWriterNode();
    FileWriterNode(const FileWriterNode&) = delete;
    FileWriterNode& operator=(const FileWriterNode&) = delete;

    void setSource(juce::AudioProcessor* processor) { source_ = processor; }
    void setOutputFormat(const AudioFormat& format) { outputFormat_ = format; }
    void setInputFormat(const AudioFormat& format) { inputFormat_ = format; }
    void setInputSampleRate(int rate) { inputFormat_.sampleRate = rate; }
    const AudioFormat& inputFormat() const { return inputFormat_; }
    const AudioFormat& outputFormat() const { return outputFormat_; }
    void setBitRate(int64_t bitRate);
    void setWriting(bool on) { writing_ = on; }
    bool isWriting() const { return writing_; }
    void setEndHandler(EndHandler handler) { endHandler_ = std::move(handler); }
    void setFailureProbe(FailureProbe probe) { failureProbe_ = std::move(probe); }

    // Start and end of the range in seconds, turned into samples at the
    // input rate by truncation. setStart also moves the position there.
    void setStart(double seconds);
    void setEnd(double seconds);
    // Moves the next block's first sample (a seek while exporting).
    void setPosition(int64_t sample) { position_.store(sample); }
    int64_t position() const { return position_.load(); }
    int64_t startSample() const { return startSample_; }
    int64_t endSample() const { return endSample_; }

    // Opens the whole-mix file: false unless `writing` is on and the encoder
    // opens (logged).
    bool openFile(const std::string& path);
    // The whole-mix encoder (a fresh one for every openFile).
    const std::shared_ptr<media::FFmpegAudioEncoder>& encoder() const { return encoder_; }

    // Prepares the source for kBlock frames at the input rate and starts the
    // loop. Returns once the first block has been rendered, so the source's
    // first block never meets a half-finished preparation. A second start
    // while running does nothing.
    void start();
    // Waits for the thread (unless called on it), releases the source's
    // resources and resets position and range. Does not touch the encoder.
    void stop();
    // The loop leaves before its next block without calling the end handler.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isRunning() const { return state_.load() == kRunning; }

private:
    enum State : int { kNew = 0, kStarting = 2, kRunning = 3, kStopping = 8, kStopped = 9 };
    void run();
    void reportProgress(int64_t position) const;
    void signalFirstBlock();

    std::shared_ptr<media::FFmpegAudioEncoder> encoder_;
    juce::AudioProcessor* source_ = nullptr;
    AudioFormat outputFormat_{2, 44100, kSampleFloat};
    AudioFormat inputFormat_{2, 44100, kSampleFloat};
    int64_t bitRate_ = 192000;
    std::atomic<int64_t> position_{0};
    int64_t startSample_ = 0;
    int64_t endSample_ = 0;
    bool flushBatch();

    juce::AudioBuffer<float> buffer_;
    juce::AudioBuffer<float> batch_;  // frames rendered, not yet encoded
    int batched_ = 0;
    juce::MidiBuffer midi_;
    std::atomic<int> state_{kNew};
    std::thread thread_;
    bool writing_ = false;
    std::atomic<bool> cancelled_{false};
    EndHandler endHandler_;
    FailureProbe failureProbe_;
    std::mutex firstBlockMutex_;
    std::condition_variable firstBlockCv_;
    bool firstBlockDone_ = false;  // guarded by firstBlockMutex_
};

}  // namespace audio
