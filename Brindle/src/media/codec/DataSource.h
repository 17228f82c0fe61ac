#pragma once
// Abstract holder of decoded audio: interleaved float samples and their format.

#include <cstdint>

#include "media/codec/AudioFormat.h"

namespace audio {

class DataSource {
public:
    virtual ~DataSource() = default;
    // Number of floats held (all channels interleaved).
    virtual int64_t getSampleCount() = 0;
    virtual AudioFormat getFormat() = 0;
    // The interleaved samples; valid as long as the source lives.
    virtual const float* getData() = 0;
};

}  // namespace audio
