#pragma once
// Decodes one audio file (by path, or an encoded file held in memory) into
// packed 32-bit float samples at a chosen channel count and sample rate.
//
// Usage: open once, read once, close. Input is untrusted: any failure is
// reported by the return value and a log line, never by a crash.
// A decoder belongs to one thread at a time; decoders share nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/codec/AudioFormat.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVCodec;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;
struct AVChannelLayout;

namespace media {

class FFmpegAudioDecoder {
public:
    // Largest channel count a caller may ask for in openMemory.
    static constexpr int kMaxOutputChannels = 8;
    // No read returns more floats than this (4 GiB, about three hours of
    // 48 kHz stereo), whatever a possibly corrupt header claims; longer
    // streams are cut with a log line.
    static constexpr int64_t kMaxFloats = int64_t(1) << 30;

    FFmpegAudioDecoder() = default;
    ~FFmpegAudioDecoder();  // calls close()
    FFmpegAudioDecoder(const FFmpegAudioDecoder&) = delete;
    FFmpegAudioDecoder& operator=(const FFmpegAudioDecoder&) = delete;

    // Output: the stream's channel count (more than two are downmixed to
    // stereo), 44100 Hz or `sampleRate`, packed float. Only a regular file
    // opens (a FIFO or a device is refused before it is touched).
    bool openFile(const std::string& path);
    bool openFile(const std::string& path, int sampleRate);

    // Opens an encoded file held in memory; the bytes must stay valid until
    // close(). Output: `format` when given (its sample format is always
    // treated as packed float), else as openFile(path).
    bool openMemory(const uint8_t* data, size_t size, const audio::AudioFormat* format);

    // Reads the stream into a new buffer of exactly trunc(rate * seconds)
    // frames (times channels floats): a shorter stream leaves zeros at the
    // end, a longer one is cut. *out is owned by the caller (free()).
    // Returns the count, or 0 (and *out null) on failure.
    int64_t readAll(float** out, double seconds);

    // Reads the whole stream. When the container knows its duration the
    // result is readAll(out, that duration): exactly the length
    // audio::getAudioFileDuration reports, so a clip and its pattern agree
    // (0 when nothing at all decodes). Otherwise the buffer grows as frames
    // are decoded and holds what really decoded. *out is owned by the caller
    // (free()); it is null when 0 is returned.
    int64_t readAll(float** out);

    // Channel count of the open stream (before conversion); 0 when closed.
    int channels() const;
    // Container duration in microseconds; 0 when closed or unknown.
    int64_t duration() const;
    // Format of the samples readAll delivers.
    audio::AudioFormat outputFormat() const { return output_; }

    // Releases everything; safe to call repeatedly and on a decoder that
    // never opened.
    void close();

private:
    // The encoded file in memory and the read position in it.
    struct MemoryCursor {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t pos = 0;
    };
    // Where decoded floats go: a fixed buffer (capacity == limit) or one that
    // grows up to `limit` (< 0: no limit besides the hard cap).
    struct Sink {
        float* data = nullptr;
        int64_t capacity = 0;
        int64_t written = 0;
        int64_t limit = -1;
        bool full = false;
        bool isFull() const { return full || (limit >= 0 && written >= limit); }
        bool append(const float* samples, int64_t floats);  // false: out of memory
    };
    static int ReadMemory(void* opaque, uint8_t* buf, int size);
    static int64_t SeekMemory(void* opaque, int64_t offset, int whence);

    bool openInput(const std::string* path, const uint8_t* data, size_t size);
    // channels 0: the stream's own count, at most two.
    bool openStream(int channels, int sampleRate);
    bool fail(const char* message);
    bool isOpen() const;  // logs when not
    bool decodeInto(Sink* sink);
    // A zeroed buffer of `count` floats filled from the stream; `decoded`
    // (when given) receives how many floats really decoded.
    int64_t readFixed(float** out, int64_t count, int64_t* decoded);
    bool receiveFrames(Sink* sink, bool* stop);
    bool appendFrame(const AVFrame* frame, Sink* sink);
    bool ensureResampler(int rate, int format, const AVChannelLayout& layout);
    bool ensureConvertBuffer(int64_t samples);

    AVFormatContext* format_ctx_ = nullptr;
    AVCodecContext* codec_ctx_ = nullptr;
    SwrContext* resampler_ = nullptr;
    const AVCodec* codec_ = nullptr;
    AVIOContext* io_ctx_ = nullptr;
    MemoryCursor cursor_;
    uint8_t* io_buffer_ = nullptr;
    int64_t io_buffer_size_ = 4096;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    audio::AudioFormat output_{2, 44100, audio::kSampleFloat};
    int stream_index_ = -1;

    // Input layout the resampler was made for (it is rebuilt when a frame
    // arrives with another rate, format or channel count).
    int swr_in_rate_ = 0;
    int swr_in_format_ = -1;
    int swr_in_channels_ = 0;
    float* convert_ = nullptr;       // conversion buffer
    int64_t convert_samples_ = 0;    // its capacity in samples per channel
};

}  // namespace media
