#pragma once
// One whole audio file decoded into memory (imported clips).

#include <cstdint>
#include <string>

#include "media/codec/DataSource.h"

namespace audio {

// Immutable after create(): any thread may read it concurrently.
class FileDataSource : public DataSource {
public:
    // Decodes the whole file at `sampleRate` (packed float). Files with more
    // than two channels are downmixed to stereo; mono and stereo keep their
    // channel count. Returns null (after a log line) when the file cannot be
    // opened or yields no samples. The caller owns the result.
    static FileDataSource* create(const std::string& path, int sampleRate);

    ~FileDataSource() override;
    FileDataSource(const FileDataSource&) = delete;
    FileDataSource& operator=(const FileDataSource&) = delete;

    int64_t getSampleCount() override { return count_; }
    AudioFormat getFormat() override { return format_; }
    const float* getData() override { return data_; }

private:
    // Takes ownership of `data` (allocated with the C allocator).
    FileDataSource(float* data, int64_t count, const AudioFormat& format);

    float* data_ = nullptr;
    int64_t count_ = 0;
    AudioFormat format_;
};

}  // namespace audio
