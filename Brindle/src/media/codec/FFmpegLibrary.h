#pragma once
// FFmpeg's libraries, loaded when the program first decodes or encodes
// rather than when it starts: they bring some hundred shared libraries with
// them, which would cost start-up more than the rest of the program does.
// The decoder and the encoder reach every FFmpeg function through this
// table (FFmpegCalls.h turns their plain calls into calls through it).
//
// When the libraries cannot be loaded, every entry is a stand-in that fails:
// allocations give null, calls that return a status give AVERROR(ENOSYS), so
// a decoder or encoder fails to open with a message instead of crashing.
// Thread-safe: the first call loads, later ones only read.

#include <cstddef>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

// Every FFmpeg function the codecs call.
#define VYNOA_FFMPEG_FUNCTIONS(X)                                                                      \
    X(av_audio_fifo_alloc) X(av_audio_fifo_free) X(av_audio_fifo_read) X(av_audio_fifo_realloc)        \
    X(av_audio_fifo_reset) X(av_audio_fifo_size) X(av_audio_fifo_write) X(av_channel_layout_check)     \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit)                 \
    X(av_dict_free) X(av_dict_set) X(av_dump_format) X(av_find_best_stream) X(av_frame_alloc)          \
    X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_unref) X(av_freep)    \
    X(av_guess_format) X(av_malloc) X(av_max_alloc) X(av_packet_alloc) X(av_packet_free)               \
    X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame) X(av_rescale_rnd)                      \
    X(av_samples_alloc_array_and_samples) X(av_samples_set_silence) X(av_strdup) X(av_strerror)        \
    X(av_strstart) X(av_write_frame) X(av_write_trailer) X(avcodec_alloc_context3)                     \
    X(avcodec_find_decoder) X(avcodec_find_encoder) X(avcodec_free_context) X(avcodec_open2)           \
    X(avcodec_parameters_from_context) X(avcodec_parameters_to_context) X(avcodec_receive_frame)       \
    X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet) X(avformat_alloc_context)   \
    X(avformat_close_input) X(avformat_find_stream_info) X(avformat_free_context)                      \
    X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header) X(avio_alloc_context)       \
    X(avio_closep) X(avio_context_free) X(avio_flush) X(avio_open) X(swr_alloc_set_opts2)              \
    X(swr_convert) X(swr_free) X(swr_get_delay) X(swr_get_out_samples) X(swr_init)

namespace media {

// The most FFmpeg allocates in one piece, for the whole process, once the
// libraries are loaded (av_max_alloc). A demuxer sizes some buffers from
// what a header says before it reads them (a WAV's INFO entries, an APE
// seek table): with this cap a header that claims gigabytes makes the open
// fail at once instead of taking that memory. Honest audio files need far
// less in one piece (their largest are cover pictures and sample tables).
inline constexpr size_t kMaxFFmpegAllocation = size_t(64) << 20;

struct FFmpegFunctions {
#define VYNOA_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    VYNOA_FFMPEG_FUNCTIONS(VYNOA_FFMPEG_MEMBER)
#undef VYNOA_FFMPEG_MEMBER
};

// The table, loaded on the first call.
const FFmpegFunctions& FFmpeg();

// Whether the libraries were loaded (loading them on the first call);
// otherwise `why` (may be null) gets the loader's message.
bool FFmpegAvailable(std::string* why = nullptr);

}  // namespace media
