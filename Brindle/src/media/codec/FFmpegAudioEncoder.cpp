/*
 * Turns blocks of float samples into an encoded audio file through FFmpeg: resampler, sample FIFO,
 * codec, muxer. A successful open() builds that chain and writes the header. Each write() then
 * converts its block into the FIFO and cuts codec-sized frames from it, and the packets go to the
 * muxer at once. The last write() settles the exact length before the codec is drained. close()
 * writes the trailer, frees everything, and only then renames or deletes the temporary file. The
 * failed_ and cancelled_ flags decide between those two, so each step that fails has to leave
 * failed_ set.
 */
#include "media/codec/FFmpegAudioEncoder.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "media/codec/FFmpegError.h"
#include "media/file/FileSync.h"

namespace media {

namespace {

constexpr const char* kSource = "[media\\codec\\ffmpeg_audio_encoder] ";
// PCM takes blocks of any size, so one second at 44100 Hz goes out as 43 frames of 1024 samples
// and a last one of 68.
constexpr int kVariableFrameSize = 1024;
// Eight is also the number of plane pointers in AVFrame::data, which encodeFrameFromFifo() hands
// to the FIFO. Planar audio with more channels would need extended_data there.
constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 768000;

// Checks channel count and rate only; open() judges the sample format separately, because input
// and output follow different rules.
bool ValidFormat(const audio::AudioFormat& f)
{
    return f.channels >= 1 && f.channels <= kMaxChannels && f.sampleRate > 0 &&
           f.sampleRate <= kMaxSampleRate;
}

// The encoder for an extension and a requested sample format; null with the
// failure text set when there is none.
const AVCodec* ChooseEncoder(const std::string& ext, int sampleFormat, const char** failure)
{
    // The failure text is set before the lookup, so a null result has its message ready. It stays
    // set on success too: callers must test the returned codec, not the text.
    if (ext == "wav") {
        *failure = "Could not find pcm encoder";
        switch (sampleFormat) {
        case audio::kSampleS16: return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        // A request for 32-bit integers gives a 24-bit file: this encoder takes 32-bit words and
        // stores their upper 24 bits.
        case audio::kSampleS32: return avcodec_find_encoder(AV_CODEC_ID_PCM_S24LE);
        case audio::kSampleFloat: return avcodec_find_encoder(AV_CODEC_ID_PCM_F32LE);
        default: return nullptr;
        }
    }
    if (ext == "mp3") {
        *failure = "Could not find an mp3 encoder";
        // Null when the FFmpeg build in use has no MP3 encoder, which open() reports as a failure.
        return avcodec_find_encoder(AV_CODEC_ID_MP3);
    }
    if (ext == "m4a") {
        *failure = "Could not find an AAC encoder";
        return avcodec_find_encoder(AV_CODEC_ID_AAC);
    }
    *failure = "Could not find an encoder for the file extension";
    return nullptr;
}

bool SupportsFormat(const AVCodec* codec, int format)
{
    // A codec without a list does not say what it takes. It passes here, and avcodec_open2() has
    // the final word.
    if (!codec->sample_fmts) {
        return true;
    }
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == format) {
            return true;
        }
    }
    return false;
}

}  // namespace

FFmpegAudioEncoder::~FFmpegAudioEncoder()
{
    // Only close() finishes a file: one still open here belongs to an export
    // that ended early and is discarded rather than left looking complete.
    if (opened_) {
        cancelled_.store(true);
    }
    // Also needed after an open() that failed part way: opened_ is false then, but contexts and
    // the temporary file may exist.
    close();
}

std::string FFmpegAudioEncoder::TemporaryPath(const std::string& path)
{
    // The suffix goes after the whole name (song.wav becomes song.wav.part), so both names lie in
    // one folder and the final rename stays within it.
    return path + ".part";
}

// Always returns false so that open() can return it directly. Methods that return an int ignore
// the result and pass on their own negative code.
bool FFmpegAudioEncoder::fail(const std::string& message)
{
    LOG(ERROR) << kSource << message;
    failed_ = true;
    return false;
}

int FFmpegAudioEncoder::getFrameSize() const
{
    // Before the codec is open the answer is the default 1024. Codecs with a fixed size give their
    // own once opened, such as 1152 for MP3 at 44100 Hz.
    if (!codec_ctx_ || (codec_ && (codec_->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) ||
        codec_ctx_->frame_size <= 0) {
        return kVariableFrameSize;
    }
    return codec_ctx_->frame_size;
}

bool FFmpegAudioEncoder::open(const std::string& path, const audio::AudioFormat& input,
                              const audio::AudioFormat& output)
{
    // format_ctx_ can be set without opened_ after an open() that failed part way; close() has to
    // run before the next try.
    if (format_ctx_ || opened_) {
        return fail("Encoder is already open");
    }
    std::string missing;
    if (!FFmpegAvailable(&missing)) {
        return fail("FFmpeg is not available: " + missing);
    }
    input_ = input;
    output_ = output;
    path_ = path;
    temp_path_ = TemporaryPath(path);
    // cancelled_ is deliberately not cleared here: a cancel set before open() still holds, and
    // close() is what resets it.
    failed_ = false;
    // Input must be float, packed or planar. The output's sample format is left to ChooseEncoder()
    // and the codec's own list below.
    if (!ValidFormat(input) ||
        (input.sampleFormat != audio::kSampleFloat &&
         input.sampleFormat != audio::kSampleFloatPlanar) ||
        !ValidFormat(output)) {
        return fail("Unsupported sample format");
    }

    // Only the text after the last dot counts: "a.b.wav" gives "wav". Without a dot the whole path
    // is compared, and a dot in a folder name, as in "x.y/song", gives "y/song", which matches no
    // encoder.
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);

    format_ctx_ = avformat_alloc_context();
    if (!format_ctx_) {
        return fail("Could not allocate output format context");
    }
    // Creates or empties the temporary file. temp_created_ is set only after this succeeds, so
    // close() does not delete a file that this export never opened.
    int ret = avio_open(&format_ctx_->pb, temp_path_.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        return fail("Could not open output file " + path + ", error " + FFmpegErrorText(ret));
    }
    temp_created_ = true;
    // The container is guessed from the final name, since the temporary one ends in ".part".
    format_ctx_->oformat = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!format_ctx_->oformat) {
        return fail("Could not find output file format");
    }
    // The context owns this string and frees it with FFmpeg's allocator, hence av_strdup().
    format_ctx_->url = av_strdup(path.c_str());
    if (!format_ctx_->url) {
        return fail("Could not allocate url");
    }

    const char* failure = nullptr;
    codec_ = ChooseEncoder(ext, output.sampleFormat, &failure);
    if (!codec_) {
        return fail(failure);
    }
    // The cast works because AudioFormat's numbers equal FFmpeg's: 1 is S16, 2 is S32, 3 is packed
    // float, 8 is planar float. They must stay equal.
    AVSampleFormat sampleFormat = static_cast<AVSampleFormat>(output.sampleFormat);
    // PCM encoders were already picked by sample format. Another codec that lacks the requested
    // format gets the first one it lists, and the export goes on: FFmpeg's own AAC encoder takes
    // planar float, so a request for 3 becomes 8.
    if (codec_->id != AV_CODEC_ID_PCM_S16LE && codec_->id != AV_CODEC_ID_PCM_S24LE &&
        codec_->id != AV_CODEC_ID_PCM_F32LE && !SupportsFormat(codec_, sampleFormat)) {
        LOG(ERROR) << kSource << "Could not support sampleFormat " << output.sampleFormat;
        // The list cannot be null here, because SupportsFormat() accepts a codec without one.
        sampleFormat = codec_->sample_fmts[0];
    }
    if (codec_->id == AV_CODEC_ID_PCM_S24LE) {
        sampleFormat = AV_SAMPLE_FMT_S32;  // 24-bit samples travel in 32-bit words
    }

    stream_ = avformat_new_stream(format_ctx_, nullptr);
    if (!stream_) {
        return fail("Could not create new stream");
    }
    codec_ctx_ = avcodec_alloc_context3(codec_);
    if (!codec_ctx_) {
        return fail("Could not allocate an encoding context");
    }
    av_channel_layout_default(&codec_ctx_->ch_layout, output.channels);
    codec_ctx_->sample_rate = output.sampleRate;
    codec_ctx_->sample_fmt = sampleFormat;
    codec_ctx_->bit_rate = bit_rate_;
    codec_ctx_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    // One tick is one sample per channel, so next_pts_ serves as both timestamp and sample count.
    codec_ctx_->time_base = AVRational{1, output.sampleRate};
    stream_->time_base = codec_ctx_->time_base;
    // Containers such as MP4 keep the codec's setup data in their header, not in the packets. The
    // flag only works if set before avcodec_open2().
    if (format_ctx_->oformat->flags & AVFMT_GLOBALHEADER) {
        codec_ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    ret = avcodec_open2(codec_ctx_, codec_, nullptr);
    if (ret < 0) {
        return fail("Could not open output codec, error " + FFmpegErrorText(ret));
    }
    // Has to follow avcodec_open2(), which fills in the setup data the muxer needs, and precede
    // the header.
    ret = avcodec_parameters_from_context(stream_->codecpar, codec_ctx_);
    if (ret < 0) {
        return fail("Could not initialize stream parameters, error " + FFmpegErrorText(ret));
    }

    AVChannelLayout inLayout{};
    av_channel_layout_default(&inLayout, input.channels);
    // Output parameters come first, input second. This one context changes rate, channel count and
    // sample format together, and it keeps its own copy of the layouts.
    ret = swr_alloc_set_opts2(&resampler_, &codec_ctx_->ch_layout, codec_ctx_->sample_fmt,
                              codec_ctx_->sample_rate, &inLayout,
                              static_cast<AVSampleFormat>(input.sampleFormat), input.sampleRate,
                              0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (ret >= 0) {
        ret = swr_init(resampler_);
    }
    if (ret < 0) {
        return fail("Failed to initialize the resample context, error " + FFmpegErrorText(ret));
    }

    frame_ = av_frame_alloc();
    if (!frame_) {
        return fail("error allocating an audio frame");
    }
    frame_->format = codec_ctx_->sample_fmt;
    frame_->sample_rate = codec_ctx_->sample_rate;
    // The frame size is known only once the codec is open. The buffer is made for a whole frame;
    // shorter frames use part of it.
    frame_->nb_samples = getFrameSize();
    av_channel_layout_copy(&frame_->ch_layout, &codec_ctx_->ch_layout);
    ret = av_frame_get_buffer(frame_, 0);
    if (ret < 0) {
        return fail("error allocating an audio buffer, error " + FFmpegErrorText(ret));
    }

    ret = avformat_write_header(format_ctx_, nullptr);
    if (ret < 0) {
        return fail("error occurred when opening output file, error " + FFmpegErrorText(ret));
    }

    // Starts with room for one sample; queueConverted() and finishQueue() enlarge it before they
    // write.
    fifo_ = av_audio_fifo_alloc(codec_ctx_->sample_fmt, codec_ctx_->ch_layout.nb_channels, 1);
    if (!fifo_) {
        std::fprintf(stderr, "Could not allocate FIFO\n");
        return fail("Init fifo failed");
    }
    next_pts_ = 0;
    input_samples_ = 0;
    queued_samples_ = 0;
    final_samples_ = 0;
    queue_finished_ = false;
    drained_ = false;
    av_dump_format(format_ctx_, 0, path.c_str(), 1);
    // Set last, so write() and the trailer in stop() are reached only with a complete chain and a
    // written header.
    opened_ = true;
    return true;
}

int FFmpegAudioEncoder::queueConverted(const float* const* channels, int numSamples, int64_t limit)
{
    const int outRate = codec_ctx_->sample_rate;
    // An upper bound for what can come out: the samples held in the resampler plus the new ones,
    // rounded up. With nothing held, 1000 samples from 44100 to 48000 Hz give 1088.4, so room for
    // 1089.
    int64_t out = av_rescale_rnd(swr_get_delay(resampler_, input_.sampleRate) + numSamples, outRate,
                                 input_.sampleRate, AV_ROUND_UP);
    if (limit >= 0) {
        out = std::min(out, limit);
    }
    // Happens when the tail is asked for and nothing is held back. FFmpeg refuses to allocate zero
    // samples, so this must return first.
    if (out <= 0) {
        return 0;
    }
    uint8_t** converted = nullptr;
    int ret = av_samples_alloc_array_and_samples(&converted, nullptr, codec_ctx_->ch_layout.nb_channels,
                                                 static_cast<int>(out), codec_ctx_->sample_fmt, 0);
    if (ret < 0) {
        fail("Could not allocate converted samples, error " + FFmpegErrorText(ret));
        return ret;
    }
    // Null input makes the resampler give up its tail. The result is the count per channel really
    // produced, often below `out`, and only that many are queued.
    ret = swr_convert(resampler_, converted, static_cast<int>(out),
                      channels ? reinterpret_cast<const uint8_t**>(const_cast<const float**>(channels))
                               : nullptr,
                      channels ? numSamples : 0);
    if (ret < 0) {
        fail("Error while converting, ret " + std::to_string(ret));
    } else if (av_audio_fifo_realloc(fifo_, av_audio_fifo_size(fifo_) + ret) < 0) {
        std::fprintf(stderr, "Could not reallocate FIFO\n");
        failed_ = true;
        ret = AVERROR(ENOMEM);
    } else if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), ret) < ret) {
        std::fprintf(stderr, "Could not write data to FIFO\n");
        failed_ = true;
        ret = AVERROR_EXIT;
    } else {
        queued_samples_ += ret;
    }
    // All planes share one block that starts at converted[0]; the pointer array is a separate
    // allocation. Error paths after the allocation pass here as well.
    av_freep(&converted[0]);
    av_freep(&converted);
    return ret;
}

int FFmpegAudioEncoder::finishQueue()
{
    // Set first so that the work is not repeated. From here on write() and encodeFrameFromFifo()
    // stop at final_samples_.
    queue_finished_ = true;
    // The resampler holds back the last samples of its filter's reach until
    // it is drained: without that, 1.0 s at 44.1 kHz written at 48 kHz ends
    // 17 frames short. Rounding of the rate ratio is settled here too.
    const int64_t expected =
        av_rescale_rnd(input_samples_, codec_ctx_->sample_rate, input_.sampleRate, AV_ROUND_NEAR_INF);
    // `expected` is the rounded length: 1000 samples from 44100 to 48000 Hz give 1088. The tail is
    // limited to what is still missing.
    if (queued_samples_ < expected) {
        const int ret = queueConverted(nullptr, 0, expected - queued_samples_);
        if (ret < 0) {
            return ret;
        }
    }
    // If the drained tail was too short, silence fills the gap.
    if (queued_samples_ < expected) {
        const int missing = static_cast<int>(expected - queued_samples_);
        const int queued = av_audio_fifo_size(fifo_);
        if (av_audio_fifo_realloc(fifo_, queued + missing) < 0) {
            failed_ = true;
            return AVERROR(ENOMEM);
        }
        uint8_t** silence = nullptr;
        int ret = av_samples_alloc_array_and_samples(&silence, nullptr, codec_ctx_->ch_layout.nb_channels,
                                                     missing, codec_ctx_->sample_fmt, 0);
        if (ret < 0) {
            fail("Could not allocate converted samples, error " + FFmpegErrorText(ret));
            return ret;
        }
        av_samples_set_silence(silence, 0, missing, codec_ctx_->ch_layout.nb_channels, codec_ctx_->sample_fmt);
        ret = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(silence), missing);
        av_freep(&silence[0]);
        av_freep(&silence);
        if (ret < missing) {
            failed_ = true;
            return AVERROR_EXIT;
        }
        queued_samples_ = expected;
    }
    // Never more than the input's length (the rate ratio's rounding could
    // leave one sample over): what lies beyond it is not encoded.
    final_samples_ = expected;
    return 0;
}

int FFmpegAudioEncoder::write(const float* const* channels, int numSamples, bool last)
{
    // Refused before open(), after a failure, and once the codec was told that input has ended;
    // FFmpeg takes no more frames then.
    if (!opened_ || failed_ || drained_) {
        return AVERROR(EINVAL);
    }
    // An empty block is allowed: stop() passes null and 0 with `last` just to finish the queue.
    if (numSamples > 0 && channels) {
        const int ret = queueConverted(channels, numSamples, -1);
        if (ret < 0) {
            return ret;
        }
        // Counted only after the block was queued, per channel at the input rate; finishQueue()
        // derives the file's length from it.
        input_samples_ += numSamples;
    }
    if (last && !queue_finished_) {
        const int ret = finishQueue();
        if (ret < 0) {
            return ret;
        }
    }

    const int frameSize = getFrameSize();
    for (;;) {
        // Drops samples beyond the final length. With 1089 queued and 1088 expected, frames of
        // 1024 and 64 go out and the one left over is discarded, which lets the loop end.
        if (queue_finished_ && next_pts_ >= final_samples_) {
            av_audio_fifo_reset(fifo_);
        }
        const int queued = av_audio_fifo_size(fifo_);
        if (queued < frameSize && !last) {
            return queued;  // wait for more samples
        }
        // Reached only with `last`, as an empty queue is below any frame size. flush() returns
        // nothing, so its outcome is read from failed_.
        if (queued == 0) {
            flush();
            return failed_ ? AVERROR_EXIT : 0;
        }
        const int ret = encodeFrameFromFifo(frameSize);
        if (ret < 0) {
            // encodeFrameFromFifo() can fail without setting the flag itself, and close() would
            // then keep the file.
            failed_ = true;
            return ret;
        }
    }
}

int FFmpegAudioEncoder::encodeFrameFromFifo(int frameSize)
{
    int n = std::min(frameSize, av_audio_fifo_size(fifo_));
    if (queue_finished_) {
        // Keeps the last frame from running past the final length even when the FIFO holds more.
        n = static_cast<int>(std::min<int64_t>(n, final_samples_ - next_pts_));
    }
    // The codec may still hold the previous frame's buffer; a fresh one is
    // then made, always for a whole frame.
    frame_->nb_samples = getFrameSize();
    if (av_frame_make_writable(frame_) < 0) {
        std::fprintf(stderr, "Could not allocate output frame\n");
        return AVERROR_EXIT;
    }
    // Now the real count, as the FIFO read and the codec go by it; only the end of the stream
    // gives a short frame.
    frame_->nb_samples = n;
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), n) < n) {
        std::fprintf(stderr, "Could not read data from FIFO\n");
        return AVERROR_EXIT;
    }
    // Timestamps are the running sample count: 0, 1024, 2048 for 1024-sample frames.
    frame_->pts = next_pts_;
    next_pts_ += n;
    const int ret = avcodec_send_frame(codec_ctx_, frame_);
    if (ret == AVERROR_EOF) {
        return 0;
    }
    if (ret < 0) {
        std::fprintf(stderr, "Could not encode frame (error '%s')\n", FFmpegErrorText(ret).c_str());
        return AVERROR_EXIT;
    }
    return receivePackets() ? 0 : AVERROR_EXIT;
}

bool FFmpegAudioEncoder::receivePackets()
{
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        std::fprintf(stderr, "Could not allocate packet\n");
        return false;
    }
    bool ok = true;
    for (;;) {
        const int ret = avcodec_receive_packet(codec_ctx_, packet);
        // Neither is an error: the first means the codec wants more input, the second that it is
        // fully drained. An encoder may take several frames before its first packet, so a call
        // that writes nothing is normal.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            break;
        }
        if (ret < 0) {
            LOG(ERROR) << kSource << "Error encoding a frame";
            ok = false;
            break;
        }
        // Packets come in the codec's time base; the muxer may have chosen
        // another one for the stream when it wrote the header.
        av_packet_rescale_ts(packet, codec_ctx_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        // With a single stream no interleaving is needed. av_write_frame() leaves the packet with
        // the caller, hence the unref after it.
        const int written = av_write_frame(format_ctx_, packet);
        av_packet_unref(packet);
        // Output is buffered, so a full disk may show up in pb->error while the call itself
        // succeeds.
        if (written < 0 || format_ctx_->pb->error < 0) {
            LOG(ERROR) << kSource << "Error while writing output packet";
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    if (!ok) {
        failed_ = true;
    }
    return ok;
}

void FFmpegAudioEncoder::flush()
{
    // Samples still in the FIFO are not encoded here; write() with `last` empties it before it
    // calls this.
    if (!opened_ || drained_) {
        return;
    }
    // Set before sending, so the end of input is sent once even if it fails.
    drained_ = true;
    const int ret = avcodec_send_frame(codec_ctx_, nullptr);
    if (ret < 0) {
        fail("Error sending a frame to the encoder " + FFmpegErrorText(ret));
        return;
    }
    // The result can be ignored because receivePackets() sets failed_ itself.
    receivePackets();
}

void FFmpegAudioEncoder::stop()
{
    if (opened_ && !cancelled_.load() && !failed_ && !drained_) {
        write(nullptr, 0, true);  // samples still queued are not lost
    }
    // Tested again because the write above may have failed or a cancel may have arrived from
    // another thread meanwhile.
    if (opened_ && !cancelled_.load() && !failed_) {
        LOG(INFO) << kSource << "FFmpegAudioEncoder::stop() av_writer_trailer";
        const int ret = av_write_trailer(format_ctx_);
        if (format_ctx_->pb) {
            // Pushes the buffered bytes out now, so that a write error is seen before
            // trailer_written_ is set.
            avio_flush(format_ctx_->pb);
        }
        if (ret < 0 || (format_ctx_->pb && format_ctx_->pb->error < 0)) {
            fail("Could not write the trailer, error " + FFmpegErrorText(ret < 0 ? ret : format_ctx_->pb->error));
        } else {
            trailer_written_ = true;
        }
    }
    // Makes a second stop() do nothing, so the trailer cannot be written twice.
    opened_ = false;
}

void FFmpegAudioEncoder::release()
{
    // The free functions accept null, so this also works on a half-built chain.
    av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    av_frame_free(&frame_);
    avcodec_free_context(&codec_ctx_);
    swr_free(&resampler_);
    if (format_ctx_) {
        // avformat_free_context() does not close the file, so it is closed first. Closing can
        // still fail on the last bytes; with the trailer written that sets failed_, and close()
        // then discards the file.
        if (format_ctx_->pb && avio_closep(&format_ctx_->pb) < 0 && trailer_written_) {
            fail("Could not close the output file");
        }
        avformat_free_context(format_ctx_);
        format_ctx_ = nullptr;
    }
    // The stream was freed with its format context and codecs are static FFmpeg data, so both
    // pointers are only cleared.
    stream_ = nullptr;
    codec_ = nullptr;
}

bool FFmpegAudioEncoder::close()
{
    // The order matters: the trailer needs the open chain, and release() must close the file
    // before failed_ is judged and the rename happens.
    stop();
    release();
    bool done = false;
    if (temp_created_) {
        if (trailer_written_ && !failed_ && !cancelled_.load()) {
            // Synced, renamed into place, and its folder synced: the export
            // outlasts a power cut right after it is reported done.
            const int error = FileSync::replace(temp_path_, path_);
            if (error == 0) {
                done = true;
            } else {
                LOG(ERROR) << kSource << "Could not move the finished file to " << path_ << ": "
                           << std::strerror(error);
            }
        }
        if (!done) {
            std::remove(temp_path_.c_str());
        }
    }
    temp_created_ = false;
    trailer_written_ = false;
    // Ready for another open(). cancelled() reads false from here on, so callers learn of a
    // discarded file from the return value; failed_ stays readable until the next open().
    cancelled_.store(false);
    return done;
}

}  // namespace media
