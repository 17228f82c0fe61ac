/*
 * Decodes a whole audio file into one block of floats and wraps it in an object that frees it.
 * create runs decode without a task or an error slot, then hands the block to the new object;
 * whoever calls decode directly must free the block.
 */
#include "media/codec/FileDataSource.h"

#include <glog/logging.h>

#include <cstdlib>

#include "media/codec/FFmpegAudioDecoder.h"

namespace audio {

FileDataSource::FileDataSource(float* data, int64_t count, const AudioFormat& format)
    : data_(data), count_(count), format_(format)
{
}

FileDataSource::~FileDataSource()
{
    std::free(data_);
}

float* FileDataSource::decode(const std::string& path, int sampleRate, media::DecodeTask* task,
                              int64_t* count, AudioFormat* format, media::DecodeError* why)
{
    media::FFmpegAudioDecoder decoder;
    decoder.setLimits(media::kImportLimits);
    decoder.setTask(task);
    float* data = nullptr;
    int64_t n = 0;
    // `format` is written as soon as the file opens, even if the read then gives nothing; `count`
    // is written only on success.
    if (decoder.openFile(path, sampleRate)) {
        *format = decoder.outputFormat();
        n = decoder.readAll(&data);
    }
    // Copied before the decoder is closed, and on success too.
    if (why) {
        *why = decoder.error();
    }
    decoder.close();
    if (n <= 0 || !data) {
        LOG(ERROR) << "[media\\codec\\file_data_source] No samples decoded, path " << path;
        std::free(data);
        return nullptr;
    }
    *count = n;
    return data;
}

FileDataSource* FileDataSource::create(const std::string& path, int sampleRate)
{
    int64_t count = 0;
    AudioFormat format;
    float* data = decode(path, sampleRate, nullptr, &count, &format, nullptr);
    return data ? new FileDataSource(data, count, format) : nullptr;
}

}  // namespace audio
