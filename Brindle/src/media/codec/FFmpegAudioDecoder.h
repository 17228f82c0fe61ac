#pragma once
// Decodes one audio file (by path, or an encoded file held in memory) into
// packed 32-bit float samples at a chosen channel count and sample rate.
//
// Usage: open once, read once, close. Input is untrusted: any failure is
// reported by the return value, error() and a log line, never by a crash.
// A decoder belongs to one thread at a time (only its DecodeTask is shared);
// decoders share nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/codec/AudioFormat.h"
#include "media/codec/DecodeLimits.h"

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
    // The demuxers (FFmpeg's names) a file is read with: the audio formats
    // the import offers (WAV, MP2/MP3, M4A/MP4, FLAC, Ogg with Vorbis or
    // Opus, AIFF, APE). Nothing that opens other files or addresses it
    // names (playlists, concat lists, image sequences) is among them.
    static constexpr const char* kFileFormats = "wav,mp3,mov,flac,ogg,aiff,ape";
    // A whole-stream read that decodes at most this much shorter than the
    // container states (an MP3's priming and padding, an AAC's delay) ends
    // in silence up to the stated length.
    static constexpr double kPadSeconds = 1.0;

    FFmpegAudioDecoder() = default;
    ~FFmpegAudioDecoder();  // calls close()
    FFmpegAudioDecoder(const FFmpegAudioDecoder&) = delete;
    FFmpegAudioDecoder& operator=(const FFmpegAudioDecoder&) = delete;

    // Limits of the next open and reads: a stream whose stated length is
    // past them and whose packets last past them too does not open, nor does
    // one that states no length and whose packets last past them, and a read
    // that decodes past them fails (kTooLong). A stated length that the
    // packets do not bear out is set aside: the stream opens as one of
    // unknown length (duration() 0). By default only the hard cap
    // kMaxFloats applies, and it cuts instead of failing.
    void setLimits(const DecodeLimits& limits) { limits_ = limits; }
    // The switch and progress of the next open and reads (null: none); it
    // must outlive them. A set switch fails them with kCancelled.
    void setTask(DecodeTask* task) { task_ = task; }
    // Why the last open or read failed; kNone after a success.
    DecodeError error() const { return error_; }

    // Output: the stream's channel count (more than two are downmixed to
    // stereo), 44100 Hz or `sampleRate`, packed float. Only a regular file
    // opens (a FIFO or a device is refused before it is touched), only
    // through the local file protocol, and only as one of kFileFormats.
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

    // Reads the whole stream into a buffer that grows as frames decode. When
    // the container states its length (duration() > 0) the stream is cut
    // there, and a stream that decodes at most kPadSeconds shorter ends in
    // silence up to it: exactly the length audio::getAudioFileDuration
    // reports, so a clip and its pattern agree. A stream that decodes
    // shorter still (a cut file, a header that lies) keeps what decoded, so
    // a header's claim costs no memory. 0 when nothing at all decodes or a
    // limit is passed (see error()). *out is owned by the caller (free());
    // it is null when 0 is returned.
    int64_t readAll(float** out);

    // Channel count of the open stream (before conversion); 0 when closed.
    int channels() const;
    // The length the container states, in microseconds; 0 when closed or
    // unknown (a length FFmpeg only estimated from the bit rate counts as
    // unknown, and so does one past the limits that the stream's packets
    // did not bear out).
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
    // grows up to `limit` (< 0: no limit besides the hard cap). More than
    // `ceiling` floats (the limits; < 0: none) is too long.
    struct Sink {
        float* data = nullptr;
        int64_t capacity = 0;
        int64_t written = 0;
        int64_t limit = -1;
        int64_t ceiling = -1;
        bool full = false;
        bool tooLong = false;
        bool isFull() const { return full || tooLong || (limit >= 0 && written >= limit); }
        bool append(const float* samples, int64_t floats);  // false: out of memory
    };
    static int ReadMemory(void* opaque, uint8_t* buf, int size);
    static int64_t SeekMemory(void* opaque, int64_t offset, int whence);
    // FFmpeg's interrupt callback: non-zero once the task is cancelled.
    static int Interrupted(void* opaque);

    // openInput and openStream, twice when the first read the packets to
    // weigh the stream's length (stated past the limits, or not stated).
    bool open(const std::string* path, const uint8_t* data, size_t size, int channels, int sampleRate);
    bool openInput(const std::string* path, const uint8_t* data, size_t size);
    // channels 0: the stream's own count, at most two.
    bool openStream(int channels, int sampleRate);
    // The longest stream the limits allow at the output format, in seconds
    // (infinite without limits).
    double limitSeconds() const;
    // Reads the stream's packets without decoding them until they last more
    // than `enough` seconds or end; how long they last.
    double packetSeconds(double enough);
    // The length FFmpeg estimated from the bit rate and the file's size, in
    // seconds, for the log; 0 when it made no such estimate.
    double estimatedSeconds() const;
    bool fail(const char* message, DecodeError why = DecodeError::kUnreadable);
    bool cancelled() const;
    // Most floats the limits allow at the output format; -1 without limits.
    int64_t ceilingFloats() const;
    bool isOpen() const;  // logs when not
    bool decodeInto(Sink* sink);
    // A zeroed buffer of `count` floats filled from the stream; `decoded`
    // (when given) receives how many floats really decoded.
    int64_t readFixed(float** out, int64_t count, int64_t* decoded);
    // Sets error_ from how decodeInto ended; true when the read may keep its
    // samples.
    bool readSucceeded(bool decoded, const Sink& sink);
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
    DecodeLimits limits_;
    DecodeTask* task_ = nullptr;
    DecodeError error_ = DecodeError::kNone;
    // Floats of the stated length being read, for the task's progress.
    int64_t progress_total_ = 0;
    // The stated length passed the limits but the packets did not.
    bool claim_refuted_ = false;
    // The packets were read at the open to weigh the stream's length (and
    // lasted no longer than the limits).
    bool packets_read_ = false;

    // Input layout the resampler was made for (it is rebuilt when a frame
    // arrives with another rate, format or channel count).
    int swr_in_rate_ = 0;
    int swr_in_format_ = -1;
    int swr_in_channels_ = 0;
    float* convert_ = nullptr;       // conversion buffer
    int64_t convert_samples_ = 0;    // its capacity in samples per channel
};

}  // namespace media
