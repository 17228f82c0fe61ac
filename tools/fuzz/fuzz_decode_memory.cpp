// Feeds arbitrary bytes to the in-memory decoder, both as a fixed-length read
// (synthesis replies, piano samples) and as a whole-stream read.

#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "media/codec/FFmpegAudioDecoder.h"

namespace {

float Touch(const float* samples, int64_t count)
{
    float sum = 0.0f;
    for (int64_t i = 0; i < count; ++i) sum += samples[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        FLAGS_minloglevel = 3;
        return true;
    }();
    (void)quiet;

    volatile float sink = 0.0f;
    media::FFmpegAudioDecoder decoder;
    const audio::AudioFormat mono{1, 48000, audio::kSampleFloat};
    if (decoder.openMemory(data, size, &mono)) {
        float* out = nullptr;
        const int64_t count = decoder.readAll(&out, 1.1);
        if (out) sink = sink + Touch(out, count);
        std::free(out);
    }
    decoder.close();
    // A tiny file may honestly claim hours of audio; decoding them all only
    // slows the search down, so long streams get the fixed-length read only.
    constexpr int64_t kLongestWholeReadUs = 60 * 1000000LL;
    if (decoder.openMemory(data, size, nullptr) && decoder.duration() <= kLongestWholeReadUs) {
        float* out = nullptr;
        const int64_t count = decoder.readAll(&out);
        if (out) sink = sink + Touch(out, count);
        std::free(out);
    }
    decoder.close();
    return 0;
}
