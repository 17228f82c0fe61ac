#pragma once
// Writes one audio file (WAV 16/24/32-float, MP3, M4A/AAC) from blocks of
// float samples: converts them to the codec's layout, queues them in an audio
// FIFO and encodes whole frames.
//
// The file is written under a temporary name beside the target and renamed
// over the target only when close() finishes it successfully, synced before
// and its folder after (media::FileSync); a failed or cancelled export leaves
// nothing under the final name.
// Not thread-safe: one thread at a time. setCancelled() may be called from
// another thread (atomic flag).

#include <atomic>
#include <cstdint>
#include <string>

#include "media/codec/AudioFormat.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVCodec;
struct AVStream;
struct AVFrame;
struct AVAudioFifo;
struct SwrContext;

namespace media {

class FFmpegAudioEncoder {
public:
    FFmpegAudioEncoder() = default;
    // A file still open (close() never called) is discarded, not finished.
    ~FFmpegAudioEncoder();
    FFmpegAudioEncoder(const FFmpegAudioEncoder&) = delete;
    FFmpegAudioEncoder& operator=(const FFmpegAudioEncoder&) = delete;

    // Bits per second given to the codec (before open); default 192000.
    void setBitRate(int64_t bitRate) { bit_rate_ = bitRate; }
    int64_t bitRate() const { return bit_rate_; }

    // `input` describes the blocks given to write(); `output` the file
    // (sample format 1 = 16-bit, 2 = 24-bit, 3 = float for "wav"; the codec's
    // own choice for "mp3"/"m4a"). The extension picks the codec and is
    // compared case-sensitively ("wav", "mp3", "m4a").
    bool open(const std::string& path, const audio::AudioFormat& input,
              const audio::AudioFormat& output);

    // Converts and queues `numSamples` samples per channel and encodes every
    // full frame; with `last`, encodes the rest and drains the codec.
    // `channels` holds one array per channel for planar input (format 8), or
    // one interleaved array for packed input. Returns >= 0 on success (the
    // samples still queued), a negative FFmpeg error code on failure; after a
    // failure the export must end (failed() is true and close() discards the
    // file).
    int write(const float* const* channels, int numSamples, bool last);

    // Drains the codec: sends the end of input and writes every packet left.
    void flush();
    // Encodes what is still queued (when write() never saw `last`), then
    // writes the trailer once, when open, not cancelled and not failed.
    void stop();
    // stop(), releases everything, and moves the finished file into place.
    // Returns true when the file now exists under the target name and is on
    // the disk (false too when only the folder's sync failed).
    bool close();

    // Frame size the FIFO is cut into (1024 for variable-size codecs).
    int getFrameSize() const;

    // Marks the export as cancelled: no trailer, the file is discarded.
    void setCancelled(bool cancelled) { cancelled_.store(cancelled); }
    bool cancelled() const { return cancelled_.load(); }
    // True once any step of writing the file has failed.
    bool failed() const { return failed_; }
    bool isOpen() const { return opened_; }

    // The temporary name used while the file is written.
    static std::string TemporaryPath(const std::string& path);

private:
    // Converts `numSamples` input samples (null: the resampler's delayed
    // tail) and queues what comes out, at most `limit` samples (< 0: all).
    int queueConverted(const float* const* channels, int numSamples, int64_t limit);
    // At the end of input: the resampler's delay line is drained and the
    // queue completed with silence or cut, so that the file holds exactly
    // the input's length at the output rate.
    int finishQueue();
    int encodeFrameFromFifo(int frameSize);
    // Writes every packet the codec has ready; false on a codec or write error.
    bool receivePackets();
    bool fail(const std::string& message);
    void release();

    AVFormatContext* format_ctx_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVStream* stream_ = nullptr;
    const AVCodec* codec_ = nullptr;
    AVCodecContext* codec_ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool opened_ = false;
    bool trailer_written_ = false;
    bool drained_ = false;       // the codec was sent the end of input
    bool temp_created_ = false;  // the temporary file exists on disk
    bool failed_ = false;
    std::atomic<bool> cancelled_{false};
    audio::AudioFormat input_{2, 44100, audio::kSampleFloat};
    audio::AudioFormat output_{2, 44100, audio::kSampleFloat};
    AVAudioFifo* fifo_ = nullptr;
    int64_t bit_rate_ = 192000;
    int64_t next_pts_ = 0;
    int64_t input_samples_ = 0;   // samples per channel given to write()
    int64_t queued_samples_ = 0;  // samples per channel put into the FIFO
    int64_t final_samples_ = 0;   // the file's length at the output rate, once known
    bool queue_finished_ = false; // finishQueue() ran
    std::string path_;       // final name
    std::string temp_path_;  // name written while encoding
};

}  // namespace media
