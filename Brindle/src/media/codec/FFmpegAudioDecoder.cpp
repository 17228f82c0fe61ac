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

// avformat_open_input that may open only the protocols in `whitelist`
// (also for references a demuxer follows, such as playlist entries).
int OpenInput(AVFormatContext** ctx, const char* url, const char* whitelist)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", whitelist, 0);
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

bool FFmpegAudioDecoder::fail(const char* message)
{
    LOG(ERROR) << kSource << message;
    close();
    return false;
}

bool FFmpegAudioDecoder::openFile(const std::string& path)
{
    return openFile(path, kDefaultSampleRate);
}

bool FFmpegAudioDecoder::openFile(const std::string& path, int sampleRate)
{
    close();
    if (!ValidRate(sampleRate)) {
        return fail("Invalid output sample rate");
    }
    if (!openInput(&path, nullptr, 0)) {
        return false;
    }
    return openStream(0, sampleRate);
}

bool FFmpegAudioDecoder::openMemory(const uint8_t* data, size_t size,
                                    const audio::AudioFormat* format)
{
    close();
    if (format && (format->channels < 1 || format->channels > kMaxOutputChannels ||
                   !ValidRate(format->sampleRate))) {
        return fail("Invalid output format");
    }
    if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int64_t>::max())) {
        return fail("Could not open input");
    }
    if (!openInput(nullptr, data, size)) {
        return false;
    }
    return format ? openStream(format->channels, format->sampleRate)
                  : openStream(0, kDefaultSampleRate);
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
    if (path) {
        if (!IsRegularFile(*path)) {
            return fail("Not a regular file");
        }
        if (OpenInput(&format_ctx_, path->c_str(), "file") < 0) {
            return fail("Could not open source file");
        }
        return true;
    }
    format_ctx_ = avformat_alloc_context();
    if (!format_ctx_) {
        return fail("Alloc AVFormatContext failed");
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
    if (OpenInput(&format_ctx_, nullptr, "") < 0) {  // memory needs no protocol
        return fail("Could not open input");
    }
    return true;
}

bool FFmpegAudioDecoder::openStream(int channels, int sampleRate)
{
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
    if (streamChannels <= 0 || !ValidRate(codec_ctx_->sample_rate)) {
        return fail("Invalid stream format");
    }

    // More than two channels are folded down to stereo: the engine plays mono
    // and stereo sources only.
    output_.channels = channels > 0 ? channels : std::min(streamChannels, 2);
    output_.sampleRate = sampleRate;
    output_.sampleFormat = audio::kSampleFloat;

    if (codec_ctx_->sample_fmt != AV_SAMPLE_FMT_FLT ||
        codec_ctx_->sample_rate != output_.sampleRate || streamChannels != output_.channels) {
        if (!ensureResampler(codec_ctx_->sample_rate, codec_ctx_->sample_fmt,
                             codec_ctx_->ch_layout)) {
            return fail("Could not init SwrContext");
        }
    }

    frame_ = av_frame_alloc();
    if (!frame_) {
        return fail("Error allocating an audio frame");
    }
    packet_ = av_packet_alloc();
    if (!packet_) {
        return fail("Error allocating an audio packet");
    }
    return true;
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
    av_freep(&convert_);
    convert_samples_ = 0;
    const int64_t floats = samples * output_.channels;
    if (samples <= 0 || floats > kMaxFloats) {
        return false;
    }
    convert_ = static_cast<float*>(av_malloc(static_cast<size_t>(floats) * sizeof(float)));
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
    if (written + floats > capacity) {
        // Only a growing sink gets here: a fixed one was sized to its limit.
        int64_t wanted = std::max<int64_t>(capacity * 2, written + floats);
        wanted = std::min(wanted, limit >= 0 ? limit : kMaxFloats);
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

int64_t FFmpegAudioDecoder::readFixed(float** out, int64_t count, int64_t* decoded)
{
    Sink sink;
    sink.data = static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float)));
    if (!sink.data) {
        LOG(ERROR) << kSource << "Calloc " << count << " size buffer failed";
        return 0;
    }
    sink.capacity = count;
    sink.limit = count;
    decodeInto(&sink);  // what could not be decoded stays silent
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
    if (!isOpen()) {
        return 0;
    }
    const int64_t count = FloatsFor(seconds, output_);
    if (count <= 0) {
        LOG(ERROR) << kSource << "Invalid read length " << seconds << " s";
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
    if (!isOpen()) {
        return 0;
    }
    // A container that knows its duration fixes the length, the one that
    // getAudioFileDuration reports and the pattern of a clip is made from:
    // a stream that decodes shorter (an MP3 whose container counts the
    // encoder's priming and padding, a cut file) ends in silence, a longer
    // one is cut.
    const int64_t us = duration();
    const int64_t count = us > 0 ? FloatsFor(static_cast<double>(us) / 1000000.0, output_) : -1;
    if (count > 0) {
        int64_t decoded = 0;
        const int64_t n = readFixed(out, count, &decoded);
        if (decoded <= 0) {
            std::free(*out);  // nothing decodes: no clip of silence
            *out = nullptr;
            return 0;
        }
        return n;
    }
    // No known length: the buffer grows with the stream, up to the hard cap.
    Sink sink;
    const int64_t tenSeconds = static_cast<int64_t>(output_.sampleRate) * output_.channels * 10;
    sink.data = static_cast<float*>(std::malloc(static_cast<size_t>(tenSeconds) * sizeof(float)));
    if (!sink.data) {
        LOG(ERROR) << kSource << "Malloc " << tenSeconds << " size buffer failed";
        return 0;
    }
    sink.capacity = tenSeconds;
    if (!decodeInto(&sink) || sink.written <= 0) {
        std::free(sink.data);
        return 0;
    }
    *out = sink.data;
    return sink.written;
}

int FFmpegAudioDecoder::channels() const
{
    return codec_ctx_ ? codec_ctx_->ch_layout.nb_channels : 0;
}

int64_t FFmpegAudioDecoder::duration() const
{
    if (!format_ctx_ || format_ctx_->duration == AV_NOPTS_VALUE || format_ctx_->duration < 0) {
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
    av_freep(&convert_);
    convert_samples_ = 0;
    cursor_ = MemoryCursor{};
    codec_ = nullptr;
    swr_in_rate_ = 0;
    swr_in_format_ = -1;
    swr_in_channels_ = 0;
    stream_index_ = -1;
}

}  // namespace media
