#pragma once
// One whole audio file decoded into memory (imported clips).

#include <cstdint>
#include <string>

#include "media/codec/DataSource.h"
#include "media/codec/DecodeLimits.h"

namespace audio {

// Immutable after create(): any thread may read it concurrently.
class FileDataSource : public DataSource {
public:
    // Decodes the whole file at `sampleRate` (packed float), within the
    // import limits (media::kImportLimits). Files with more than two
    // channels are downmixed to stereo; mono and stereo keep their channel
    // count. Returns null (after a log line) when the file cannot be opened,
    // yields no samples or passes the limits. The caller owns the result.
    static FileDataSource* create(const std::string& path, int sampleRate);

    // The samples of such a read, owned by the caller (free()), with their
    // count and format; null (and `why` says why) on failure. `task` (may be
    // null) stops the read and receives its progress.
    static float* decode(const std::string& path, int sampleRate, media::DecodeTask* task,
                         int64_t* count, AudioFormat* format, media::DecodeError* why);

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
