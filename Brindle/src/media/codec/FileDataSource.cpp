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

FileDataSource* FileDataSource::create(const std::string& path, int sampleRate)
{
    media::FFmpegAudioDecoder decoder;
    if (!decoder.openFile(path, sampleRate)) {
        decoder.close();
        return nullptr;
    }
    const AudioFormat format = decoder.outputFormat();
    float* data = nullptr;
    const int64_t count = decoder.readAll(&data);
    decoder.close();
    if (count <= 0 || !data) {
        LOG(ERROR) << "[media\\codec\\file_data_source] No samples decoded, path " << path;
        std::free(data);
        return nullptr;
    }
    return new FileDataSource(data, count, format);
}

}  // namespace audio
