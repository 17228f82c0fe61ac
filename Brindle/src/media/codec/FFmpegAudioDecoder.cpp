#include "media/codec/FFmpegAudioDecoder.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "media/codec/FFmpegError.h"

namespace media {

namespace {

constexpr int64_t kMaxFloats = FFmpegAudioDecoder::kMaxFloats;

constexpr const char* kSource = "[media\\codec\\ffmpeg_audio_decoder] ";
constexpr int kDefaultSampleRate = 44100;
// Rates outside this range are treated as corrupt: a stream that claims 1 Hz
// would make every frame expand 44100-fold when resampled.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 768000;

bool ValidRate(int rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

// What a stream's header may say of its channels, frames and blocks; more is
// a corrupt header, and FFmpeg would size buffers from it.
constexpr int kMaxStreamChannels = 64;
constexpr int kMaxFrameSamples = 1 << 20;
constexpr int kMaxBlockBytes = 1 << 20;

// How much FFmpeg reads of a file to tell its format and its streams'
// figures (an audio file shows both in its first frames), and how many
// packets it holds while it tells a stream's codec from its bytes.
constexpr const char* kProbeBytes = "1048576";
constexpr const char* kAnalyzeMicroseconds = "1000000";
constexpr const char* kProbePackets = "64";

// The longest one packet of a stream may last when its packets are counted
// against a stated length (a PCM packet at a low rate lasts seconds).
constexpr double kMaxPacketSeconds = 60.0;

// Whether the figures a header gives for an audio stream (0: not given)
// are those of audio.
bool SaneHeader(const AVCodecParameters& par)
{
    const int channels = par.ch_layout.nb_channels;
    return (par.sample_rate == 0 || ValidRate(par.sample_rate)) && channels >= 0 &&
           channels <= kMaxStreamChannels && par.frame_size >= 0 && par.frame_size <= kMaxFrameSamples &&
           par.block_align >= 0 && par.block_align <= kMaxBlockBytes;
}

// Floats for `seconds` of output, whole frames only; -1 when not a sane length.
int64_t FloatsFor(double seconds, const audio::AudioFormat& format)
{
    const double frames = std::trunc(static_cast<double>(format.sampleRate) * seconds);
    if (!(frames >= 0.0) || frames * format.channels > static_cast<double>(kMaxFloats)) {
        return -1;
    }
    return static_cast<int64_t>(frames) * format.channels;
}

// The layout a frame or stream really has, or the default one for its count.
void InputLayout(const AVChannelLayout& given, AVChannelLayout* out)
{
    if (given.order == AV_CHANNEL_ORDER_NATIVE && av_channel_layout_check(&given)) {
        av_channel_layout_copy(out, &given);
    } else {
        av_channel_layout_default(out, given.nb_channels);
    }
}

// avformat_open_input that may open only the protocols in `protocols`
// (also for references a demuxer follows, such as playlist entries) and,
// when given, only as one of the demuxers in `formats`. The probes of the
// format and of the streams (avformat_find_stream_info) read and hold no
// more than an audio file needs.
int OpenInput(AVFormatContext** ctx, const char* url, const char* protocols, const char* formats)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    if (formats) {
        av_dict_set(&options, "format_whitelist", formats, 0);
    }
    av_dict_set(&options, "probesize", kProbeBytes, 0);
    av_dict_set(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    av_dict_set(&options, "max_probe_packets", kProbePackets, 0);
    const int ret = avformat_open_input(ctx, url, nullptr, &options);
    av_dict_free(&options);
    return ret;
}

// Whether the file protocol would open a regular file for `path` (which may
// carry the protocol's "file:" prefix). A FIFO blocks the open until a writer
// comes and a device such as /dev/zero never ends: neither is audio.
bool IsRegularFile(const std::string& path)
{
    const char* name = path.c_str();
    av_strstart(name, "file:", &name);
    struct stat info {};
    return ::stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

FFmpegAudioDecoder::~FFmpegAudioDecoder()
{
    close();
}

bool FFmpegAudioDecoder::fail(const char* message, DecodeError why)
{
    // A stop asked for is the reason, whatever call it broke off.
    error_ = cancelled() ? DecodeError::kCancelled : why;
    LOG(ERROR) << kSource << message;
    close();
    return false;
}

bool FFmpegAudioDecoder::cancelled() const
{
    return task_ && task_->cancelled.load(std::memory_order_relaxed);
}

int FFmpegAudioDecoder::Interrupted(void* opaque)
{
    return static_cast<const FFmpegAudioDecoder*>(opaque)->cancelled() ? 1 : 0;
}

int64_t FFmpegAudioDecoder::ceilingFloats() const
{
    int64_t ceiling = -1;
    if (limits_.maxBytes > 0) {
        ceiling = limits_.maxBytes / int64_t(sizeof(float));
    }
    if (limits_.maxSeconds > 0.0) {
        const int64_t floats = FloatsFor(limits_.maxSeconds, output_);
        if (floats >= 0 && (ceiling < 0 || floats < ceiling)) {
            ceiling = floats;
        }
    }
    return ceiling >= 0 ? std::min(ceiling, kMaxFloats) : -1;
}

bool FFmpegAudioDecoder::openFile(const std::string& path)
{
    return openFile(path, kDefaultSampleRate);
}

bool FFmpegAudioDecoder::openFile(const std::string& path, int sampleRate)
{
    close();
    error_ = DecodeError::kNone;
    if (!ValidRate(sampleRate)) {
        return fail("Invalid output sample rate");
    }
    return open(&path, nullptr, 0, 0, sampleRate);
}

bool FFmpegAudioDecoder::openMemory(const uint8_t* data, size_t size,
                                    const audio::AudioFormat* format)
{
    close();
    error_ = DecodeError::kNone;
    if (format && (format->channels < 1 || format->channels > kMaxOutputChannels ||
                   !ValidRate(format->sampleRate))) {
        return fail("Invalid output format");
    }
    if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int64_t>::max())) {
        return fail("Could not open input");
    }
    return format ? open(nullptr, data, size, format->channels, format->sampleRate)
                  : open(nullptr, data, size, 0, kDefaultSampleRate);
}

bool FFmpegAudioDecoder::open(const std::string* path, const uint8_t* data, size_t size, int channels,
                              int sampleRate)
{
    if (!openInput(path, data, size) || !openStream(channels, sampleRate)) {
        return false;
    }
    if (!packets_read_) {
        return true;
    }
    // Its packets were read to weigh its length: the stream is opened again
    // to be read from its start, with what they told (a claim they did not
    // bear out is set aside for good).
    const bool refuted = claim_refuted_;
    close();
    claim_refuted_ = refuted;
    packets_read_ = true;
    return openInput(path, data, size) && openStream(channels, sampleRate);
}

int FFmpegAudioDecoder::ReadMemory(void* opaque, uint8_t* buf, int size)
{
    auto* cursor = static_cast<MemoryCursor*>(opaque);
    const int64_t left = cursor->size - cursor->pos;
    if (left <= 0 || size <= 0) {
        return AVERROR_EOF;
    }
    const int n = static_cast<int>(std::min<int64_t>(size, left));
    std::memcpy(buf, cursor->data + cursor->pos, static_cast<size_t>(n));
    cursor->pos += n;
    return n;
}

int64_t FFmpegAudioDecoder::SeekMemory(void* opaque, int64_t offset, int whence)
{
    auto* cursor = static_cast<MemoryCursor*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        return cursor->size;
    }
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = cursor->pos; break;
    case SEEK_END: base = cursor->size; break;
    default: return AVERROR(EINVAL);
    }
    // Overflow-safe range check of base + offset against [0, size].
    if (offset < -base || offset > cursor->size - base) {
        return AVERROR(EINVAL);
    }
    cursor->pos = base + offset;
    return cursor->pos;
}

bool FFmpegAudioDecoder::openInput(const std::string* path, const uint8_t* data, size_t size)
{
    // Paths come from project files and replies come from the network: only
    // local files may be opened, by the input itself or by a demuxer that
    // follows references (playlists), never a network or other protocol.
    if (!FFmpegAvailable()) {
        return fail("FFmpeg is not available");
    }
    if (path && !IsRegularFile(*path)) {
        return fail("Not a regular file");
    }
    format_ctx_ = avformat_alloc_context();
    if (!format_ctx_) {
        return fail("Alloc AVFormatContext failed");
    }
    // Every wait of FFmpeg's for input asks whether the read was stopped.
    format_ctx_->interrupt_callback.callback = &FFmpegAudioDecoder::Interrupted;
    format_ctx_->interrupt_callback.opaque = this;
    if (path) {
        // On failure avformat_open_input frees the format context.
        if (OpenInput(&format_ctx_, path->c_str(), "file", kFileFormats) < 0) {
            return fail("Could not open source file");
        }
        return true;
    }
    io_buffer_ = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(io_buffer_size_)));
    if (!io_buffer_) {
        return fail("Alloc buffer failed");
    }
    cursor_ = MemoryCursor{data, static_cast<int64_t>(size), 0};
    io_ctx_ = avio_alloc_context(io_buffer_, static_cast<int>(io_buffer_size_), 0, &cursor_,
                                 &FFmpegAudioDecoder::ReadMemory, nullptr,
                                 &FFmpegAudioDecoder::SeekMemory);
    if (!io_ctx_) {
        return fail("Alloc AVIOContext failed");
    }
    io_buffer_ = nullptr;  // owned by the I/O context from here on (it may replace it)
    format_ctx_->pb = io_ctx_;
    format_ctx_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the format context (not our I/O context).
    if (OpenInput(&format_ctx_, nullptr, "", nullptr) < 0) {  // memory needs no protocol
        return fail("Could not open input");
    }
    return true;
}

bool FFmpegAudioDecoder::openStream(int channels, int sampleRate)
{
    // What the headers say, before the probe of the streams opens decoders
    // that size their buffers from it.
    for (unsigned i = 0; i < format_ctx_->nb_streams; ++i) {
        const AVCodecParameters* par = format_ctx_->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && !SaneHeader(*par)) {
            LOG(ERROR) << kSource << "A header gives " << par->sample_rate << " Hz, "
                       << par->ch_layout.nb_channels << " channels, frames of " << par->frame_size
                       << " samples, blocks of " << par->block_align << " bytes";
            return fail("Invalid stream format");
        }
    }
    if (avformat_find_stream_info(format_ctx_, nullptr) < 0) {
        return fail("Could not find stream information");
    }
    const int index =
        av_find_best_stream(format_ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec_, 0);
    if (index < 0 || !codec_) {
        return fail("Could not find stream in input file");
    }
    stream_index_ = index;
    const AVStream* stream = format_ctx_->streams[index];

    codec_ctx_ = avcodec_alloc_context3(codec_);
    if (!codec_ctx_) {
        return fail("Failed to allocate the codec context");
    }
    codec_ctx_->pkt_timebase = stream->time_base;
    if (avcodec_parameters_to_context(codec_ctx_, stream->codecpar) < 0) {
        return fail("Failed to copy codec parameters to decoder context");
    }
    if (avcodec_open2(codec_ctx_, codec_, nullptr) < 0) {
        return fail("Failed to open codec");
    }
    const int streamChannels = codec_ctx_->ch_layout.nb_channels;
    if (streamChannels <= 0 || streamChannels > kMaxStreamChannels || !ValidRate(codec_ctx_->sample_rate)) {
        return fail("Invalid stream format");
    }
    frame_ = av_frame_alloc();
    if (!frame_) {
        return fail("Error allocating an audio frame");
    }
    packet_ = av_packet_alloc();
    if (!packet_) {
        return fail("Error allocating an audio packet");
    }

    // More than two channels are folded down to stereo: the engine plays mono
    // and stereo sources only.
    output_.channels = channels > 0 ? channels : std::min(streamChannels, 2);
    output_.sampleRate = sampleRate;
    output_.sampleFormat = audio::kSampleFloat;

    // The stream's own figures against the limits, before anything decodes.
    // A stated length past them is weighed against what the packets last: a
    // header may claim hours that are not there. A stream that states no
    // length (an MP3 without its Info frame, whose length FFmpeg can only
    // estimate from the bit rate and the file's size, and the estimate may
    // be far off either way) has its packets counted up to the limits, so
    // that one past them is refused without decoding and keeping gigabytes
    // of samples first. Reading packets costs a fraction of decoding them.
    const int64_t stated = duration();
    const double seconds = static_cast<double>(stated) / 1000000.0;
    const int64_t floats = FloatsFor(seconds, output_);
    const int64_t ceiling = ceilingFloats();
    const bool pastLimits = stated > 0 && ((limits_.maxSeconds > 0.0 && seconds > limits_.maxSeconds) ||
                                           (ceiling >= 0 && (floats < 0 || floats > ceiling)));
    const bool unstated = stated <= 0 && !packets_read_ && ceiling >= 0;
    if (pastLimits || unstated) {
        const double lasting = packetSeconds(limitSeconds());
        if (cancelled()) {
            return fail("Cancelled while reading the packets");
        }
        if (lasting > limitSeconds()) {
            if (pastLimits) {
                LOG(ERROR) << kSource << "The stream states " << seconds << " s";
            } else {
                LOG(ERROR) << kSource << "The stream states no length, its packets last more than "
                           << limitSeconds() << " s (estimated from the bit rate: " << estimatedSeconds() << " s)";
            }
            return fail("Stream too long", DecodeError::kTooLong);
        }
        if (pastLimits) {
            LOG(WARNING) << kSource << "The stream states " << seconds << " s, its packets last " << lasting << " s";
            claim_refuted_ = true;
        }
        packets_read_ = true;
    }

    if (codec_ctx_->sample_fmt != AV_SAMPLE_FMT_FLT ||
        codec_ctx_->sample_rate != output_.sampleRate || streamChannels != output_.channels) {
        if (!ensureResampler(codec_ctx_->sample_rate, codec_ctx_->sample_fmt,
                             codec_ctx_->ch_layout)) {
            return fail("Could not init SwrContext");
        }
    }
    return true;
}

double FFmpegAudioDecoder::limitSeconds() const
{
    double seconds = limits_.maxSeconds > 0.0 ? limits_.maxSeconds : std::numeric_limits<double>::infinity();
    const int64_t ceiling = ceilingFloats();
    if (ceiling >= 0) {
        seconds = std::min(seconds, static_cast<double>(ceiling) / output_.channels / output_.sampleRate);
    }
    return seconds;
}

double FFmpegAudioDecoder::packetSeconds(double enough)
{
    const AVStream* stream = format_ctx_->streams[stream_index_];
    const double unit = av_q2d(stream->time_base);
    double seconds = 0.0;
    while (seconds <= enough && !cancelled() && av_read_frame(format_ctx_, packet_) >= 0) {
        // A packet's duration comes from its frames or its container's table;
        // one past kMaxPacketSeconds is no audio packet's (an Ogg stream's
        // trimmed end reads as a huge one) and counts nothing.
        const double lasts = static_cast<double>(packet_->duration) * unit;
        if (packet_->stream_index == stream_index_ && lasts > 0.0 && lasts <= kMaxPacketSeconds) {
            seconds += lasts;
        }
        av_packet_unref(packet_);
    }
    return seconds;
}

bool FFmpegAudioDecoder::ensureResampler(int rate, int format, const AVChannelLayout& layout)
{
    if (resampler_ && rate == swr_in_rate_ && format == swr_in_format_ &&
        layout.nb_channels == swr_in_channels_) {
        return true;
    }
    swr_free(&resampler_);
    swr_in_rate_ = 0;
    AVChannelLayout in{};
    AVChannelLayout out{};
    InputLayout(layout, &in);
    av_channel_layout_default(&out, output_.channels);
    const int ret = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_FLT,
                                        output_.sampleRate, &in,
                                        static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (ret < 0 || !resampler_) {
        LOG(ERROR) << kSource << "Could not allocate resample context";
        swr_free(&resampler_);
        return false;
    }
    if (swr_init(resampler_) < 0) {
        LOG(ERROR) << kSource << "Could not init SwrContext";
        swr_free(&resampler_);
        return false;
    }
    swr_in_rate_ = rate;
    swr_in_format_ = format;
    swr_in_channels_ = layout.nb_channels;
    return true;
}

bool FFmpegAudioDecoder::ensureConvertBuffer(int64_t samples)
{
    if (samples <= convert_samples_) {
        return true;
    }
    std::free(convert_);
    convert_ = nullptr;
    convert_samples_ = 0;
    const int64_t floats = samples * output_.channels;
    if (samples <= 0 || floats > kMaxFloats) {
        return false;
    }
    // Ours, not FFmpeg's: kMaxFloats bounds it, not kMaxFFmpegAllocation.
    convert_ = static_cast<float*>(std::malloc(static_cast<size_t>(floats) * sizeof(float)));
    if (!convert_) {
        LOG(ERROR) << kSource << "Malloc temp buffer failed";
        return false;
    }
    convert_samples_ = samples;
    return true;
}

bool FFmpegAudioDecoder::Sink::append(const float* samples, int64_t floats)
{
    if (limit >= 0) {
        floats = std::min(floats, limit - written);
    }
    if (floats <= 0) {
        return true;
    }
    if (ceiling >= 0 && written + floats > ceiling) {
        LOG(ERROR) << kSource << "Stream too long: more than " << ceiling << " samples decode";
        tooLong = true;
        return true;
    }
    if (written + floats > capacity) {
        // Only a growing sink gets here: a fixed one was sized to its limit.
        int64_t wanted = std::max<int64_t>(capacity * 2, written + floats);
        wanted = std::min(wanted, limit >= 0 ? limit : ceiling >= 0 ? ceiling : kMaxFloats);
        if (written + floats > wanted) {
            LOG(ERROR) << kSource << "Stream too long, cut at " << written << " samples";
            full = true;
            return true;
        }
        void* grown = std::realloc(data, static_cast<size_t>(wanted) * sizeof(float));
        if (!grown) {
            LOG(ERROR) << kSource << "Realloc " << wanted << " size buffer failed";
            return false;
        }
        data = static_cast<float*>(grown);
        capacity = wanted;
    }
    std::memcpy(data + written, samples, static_cast<size_t>(floats) * sizeof(float));
    written += floats;
    return true;
}

bool FFmpegAudioDecoder::appendFrame(const AVFrame* frame, Sink* sink)
{
    const int channels = frame->ch_layout.nb_channels;
    if (frame->nb_samples <= 0 || channels <= 0 || !frame->extended_data ||
        !frame->extended_data[0] || !ValidRate(frame->sample_rate)) {
        return true;  // nothing usable in this frame
    }
    if (frame->format == AV_SAMPLE_FMT_FLT && frame->sample_rate == output_.sampleRate &&
        channels == output_.channels && !resampler_) {
        return sink->append(reinterpret_cast<const float*>(frame->extended_data[0]),
                            static_cast<int64_t>(frame->nb_samples) * channels);
    }
    // A frame whose layout differs from the stream's (a rate change in the
    // middle of a file, say) gets a resampler of its own.
    if (!ensureResampler(frame->sample_rate, frame->format, frame->ch_layout)) {
        return false;
    }
    const int64_t wanted =
        av_rescale_rnd(swr_get_delay(resampler_, frame->sample_rate) + frame->nb_samples,
                       output_.sampleRate, frame->sample_rate, AV_ROUND_UP);
    if (wanted > std::numeric_limits<int>::max() || !ensureConvertBuffer(wanted)) {
        LOG(ERROR) << kSource << "Frame too large, " << frame->nb_samples << " samples";
        return false;
    }
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(convert_)};
    const int converted =
        swr_convert(resampler_, outPlanes, static_cast<int>(wanted),
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0) {
        LOG(ERROR) << kSource << "Error while converting, " << FFmpegErrorText(converted);
        return true;  // this frame stays silent
    }
    return sink->append(convert_, static_cast<int64_t>(converted) * output_.channels);
}

bool FFmpegAudioDecoder::receiveFrames(Sink* sink, bool* stop)
{
    int ret = 0;
    while ((ret = avcodec_receive_frame(codec_ctx_, frame_)) >= 0) {
        const bool ok = appendFrame(frame_, sink);
        av_frame_unref(frame_);
        if (!ok) {
            return false;
        }
        if (task_ && progress_total_ > 0) {
            task_->progress.store(
                static_cast<float>(std::min(1.0, double(sink->written) / double(progress_total_))),
                std::memory_order_relaxed);
        }
        if (sink->isFull()) {
            *stop = true;
            return true;
        }
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        LOG(ERROR) << kSource << "Error during decoding";
        *stop = true;
    }
    return true;
}

bool FFmpegAudioDecoder::isOpen() const
{
    if (format_ctx_ && codec_ctx_ && packet_ && frame_) {
        return true;
    }
    LOG(ERROR) << kSource << "Decoder is not open";
    return false;
}

bool FFmpegAudioDecoder::decodeInto(Sink* sink)
{
    bool stop = false;
    while (!stop && av_read_frame(format_ctx_, packet_) >= 0) {
        if (cancelled()) {
            av_packet_unref(packet_);
            return false;
        }
        if (packet_->stream_index != stream_index_) {
            av_packet_unref(packet_);
            continue;
        }
        const int ret = avcodec_send_packet(codec_ctx_, packet_);
        av_packet_unref(packet_);
        if (ret < 0) {
            LOG(INFO) << kSource << "Error submitting a packet for decoding";
            continue;
        }
        if (!receiveFrames(sink, &stop)) {
            return false;
        }
    }
    if (stop) {
        return true;
    }
    if (cancelled()) {
        return false;  // av_read_frame was broken off
    }
    // End of input: drain the decoder, then the resampler's delay line.
    if (avcodec_send_packet(codec_ctx_, nullptr) < 0) {
        LOG(ERROR) << kSource << "Error submitting a packet for decoding";
        return true;
    }
    if (!receiveFrames(sink, &stop)) {
        return false;
    }
    if (!stop && resampler_ && swr_in_rate_ > 0) {
        const int64_t tail = swr_get_out_samples(resampler_, 0);
        if (tail > 0 && tail <= std::numeric_limits<int>::max() && ensureConvertBuffer(tail)) {
            uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(convert_)};
            const int n = swr_convert(resampler_, outPlanes, static_cast<int>(tail), nullptr, 0);
            if (n > 0 && !sink->append(convert_, static_cast<int64_t>(n) * output_.channels)) {
                return false;
            }
        }
    }
    return true;
}

bool FFmpegAudioDecoder::readSucceeded(bool decoded, const Sink& sink)
{
    if (cancelled()) {
        error_ = DecodeError::kCancelled;
    } else if (sink.tooLong) {
        error_ = DecodeError::kTooLong;
    } else if (!decoded) {
        error_ = DecodeError::kOutOfMemory;
    } else {
        return true;
    }
    return false;
}

int64_t FFmpegAudioDecoder::readFixed(float** out, int64_t count, int64_t* decoded)
{
    Sink sink;
    sink.data = static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float)));
    if (!sink.data) {
        LOG(ERROR) << kSource << "Calloc " << count << " size buffer failed";
        error_ = DecodeError::kOutOfMemory;
        return 0;
    }
    sink.capacity = count;
    sink.limit = count;
    progress_total_ = count;
    // What could not be decoded stays silent; only a stop asked for fails.
    decodeInto(&sink);
    if (cancelled()) {
        error_ = DecodeError::kCancelled;
        std::free(sink.data);
        return 0;
    }
    if (decoded) {
        *decoded = sink.written;
    }
    *out = sink.data;
    return count;
}

int64_t FFmpegAudioDecoder::readAll(float** out, double seconds)
{
    if (!out) {
        return 0;
    }
    *out = nullptr;
    error_ = DecodeError::kNone;
    if (!isOpen()) {
        error_ = DecodeError::kUnreadable;
        return 0;
    }
    const int64_t count = FloatsFor(seconds, output_);
    if (count <= 0) {
        LOG(ERROR) << kSource << "Invalid read length " << seconds << " s";
        error_ = DecodeError::kUnreadable;
        return 0;
    }
    const int64_t ceiling = ceilingFloats();
    if (ceiling >= 0 && count > ceiling) {
        LOG(ERROR) << kSource << "Read length past the limits, " << seconds << " s";
        error_ = DecodeError::kTooLong;
        return 0;
    }
    return readFixed(out, count, nullptr);
}

int64_t FFmpegAudioDecoder::readAll(float** out)
{
    if (!out) {
        return 0;
    }
    *out = nullptr;
    error_ = DecodeError::kNone;
    if (!isOpen()) {
        error_ = DecodeError::kUnreadable;
        return 0;
    }
    const int64_t us = duration();
    const int64_t stated = us > 0 ? FloatsFor(static_cast<double>(us) / 1000000.0, output_) : -1;
    Sink sink;
    sink.ceiling = ceilingFloats();
    if (stated > 0 && sink.ceiling >= 0 && stated > sink.ceiling) {
        // Limits set after the open.
        LOG(ERROR) << kSource << "Stream too long";
        error_ = DecodeError::kTooLong;
        return 0;
    }
    // A stated length cuts a longer stream. The buffer still grows with
    // what decodes (from ten seconds on), so a stated length that is not
    // there reserves nothing.
    sink.limit = stated;
    const int64_t tenSeconds = static_cast<int64_t>(output_.sampleRate) * output_.channels * 10;
    sink.capacity = stated > 0 ? std::min(stated, tenSeconds) : tenSeconds;
    if (sink.ceiling >= 0) {
        sink.capacity = std::max<int64_t>(1, std::min(sink.capacity, sink.ceiling));
    }
    sink.data = static_cast<float*>(std::malloc(static_cast<size_t>(sink.capacity) * sizeof(float)));
    if (!sink.data) {
        LOG(ERROR) << kSource << "Malloc " << sink.capacity << " size buffer failed";
        error_ = DecodeError::kOutOfMemory;
        return 0;
    }
    progress_total_ = stated;
    const bool decoded = decodeInto(&sink);
    if (!readSucceeded(decoded, sink) || sink.written <= 0) {
        if (error_ == DecodeError::kNone) {
            error_ = DecodeError::kUnreadable;  // nothing decodes: no clip of silence
        }
        std::free(sink.data);
        return 0;
    }
    int64_t length = sink.written;
    const int64_t pad = FloatsFor(kPadSeconds, output_);
    if (stated > 0 && length < stated) {
        if (stated - length <= pad) {
            length = stated;
        } else {
            LOG(WARNING) << kSource << "The stream ends at " << sink.written << " of the " << stated
                         << " samples its container states";
        }
    }
    if (length != sink.capacity) {
        void* fitted = std::realloc(sink.data, static_cast<size_t>(length) * sizeof(float));
        if (!fitted) {
            LOG(ERROR) << kSource << "Realloc " << length << " size buffer failed";
            std::free(sink.data);
            error_ = DecodeError::kOutOfMemory;
            return 0;
        }
        sink.data = static_cast<float*>(fitted);
    }
    if (length > sink.written) {
        std::memset(sink.data + sink.written, 0,
                    static_cast<size_t>(length - sink.written) * sizeof(float));
    }
    if (task_) {
        task_->progress.store(1.0f, std::memory_order_relaxed);
    }
    *out = sink.data;
    return length;
}

double FFmpegAudioDecoder::estimatedSeconds() const
{
    if (!format_ctx_ || format_ctx_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE ||
        format_ctx_->duration == AV_NOPTS_VALUE || format_ctx_->duration < 0) {
        return 0.0;
    }
    return static_cast<double>(format_ctx_->duration) / 1000000.0;
}

int FFmpegAudioDecoder::channels() const
{
    return codec_ctx_ ? codec_ctx_->ch_layout.nb_channels : 0;
}

int64_t FFmpegAudioDecoder::duration() const
{
    if (!format_ctx_ || claim_refuted_ || format_ctx_->duration == AV_NOPTS_VALUE ||
        format_ctx_->duration < 0 || format_ctx_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        return 0;
    }
    return format_ctx_->duration;
}

void FFmpegAudioDecoder::close()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_ctx_);
    avformat_close_input(&format_ctx_);
    if (io_ctx_) {
        av_freep(&io_ctx_->buffer);
        avio_context_free(&io_ctx_);
    }
    av_freep(&io_buffer_);
    std::free(convert_);
    convert_ = nullptr;
    convert_samples_ = 0;
    cursor_ = MemoryCursor{};
    codec_ = nullptr;
    swr_in_rate_ = 0;
    swr_in_format_ = -1;
    swr_in_channels_ = 0;
    stream_index_ = -1;
    progress_total_ = 0;
    claim_refuted_ = false;
    packets_read_ = false;
}

}  // namespace media
