#pragma once
// The sample layout record shared by the decoder, the encoder, the export
// writer and the engine context.

#include <cstdint>

namespace audio {

// Sample format numbers are FFmpeg's AVSampleFormat values.
enum SampleFormatNumber : int32_t {
    kSampleS16 = 1,        // signed 16-bit, packed
    kSampleS32 = 2,        // signed 32-bit, packed
    kSampleFloat = 3,      // 32-bit float, packed (interleaved)
    kSampleFloatPlanar = 8 // 32-bit float, one array per channel
};

struct AudioFormat {
    int32_t channels = 2;
    int32_t sampleRate = 44100;  // Hz
    int32_t sampleFormat = kSampleFloat;
};

inline bool operator==(const AudioFormat& a, const AudioFormat& b)
{
    return a.channels == b.channels && a.sampleRate == b.sampleRate &&
           a.sampleFormat == b.sampleFormat;
}
inline bool operator!=(const AudioFormat& a, const AudioFormat& b) { return !(a == b); }

}  // namespace audio
