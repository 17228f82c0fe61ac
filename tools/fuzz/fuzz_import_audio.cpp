// Reads arbitrary bytes as an imported audio file, as the import reads it:
// written to a file, opened by path through the decoder's allowed audio
// formats and the file protocol only, decoded whole at an engine rate within
// the import limits (media::kImportLimits). Checks what a read hands back:
// whole frames of one or two channels, no more than the limits allow.
//
// A small input may honestly decode to the limits (a FLAC of constant
// frames at a low rate, resampled): run it with -rss_limit_mb=8192 and
// -malloc_limit_mb=8192, and seed it with make_seed_corpus.sh.

#include <glog/logging.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "media/codec/FileDataSource.h"

namespace {

constexpr int kEngineRate = 48000;

// The file the bytes are written to: in memory, named through /proc.
int InputFile(std::string* path)
{
    const int fd = memfd_create("fuzz_import_audio.wav", MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    *path = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path;
    static const int fd = [] {
        av_log_set_level(AV_LOG_QUIET);
        FLAGS_minloglevel = 3;
        return InputFile(&path);
    }();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }

    int64_t count = 0;
    audio::AudioFormat format;
    media::DecodeError why = media::DecodeError::kNone;
    float* samples = audio::FileDataSource::decode(path, kEngineRate, nullptr, &count, &format, &why);
    if (samples) {
        const int64_t limit = int64_t(media::kImportLimits.maxSeconds * kEngineRate) * format.channels;
        if (why != media::DecodeError::kNone || count <= 0 || format.channels < 1 || format.channels > 2 ||
            count % format.channels != 0 || count > limit ||
            count * int64_t(sizeof(float)) > media::kImportLimits.maxBytes || format.sampleRate != kEngineRate) {
            std::abort();
        }
        volatile float sink = samples[0] + samples[count - 1];
        (void)sink;
        std::free(samples);
    } else if (why == media::DecodeError::kNone || why == media::DecodeError::kCancelled) {
        std::abort();
    }
    return 0;
}
