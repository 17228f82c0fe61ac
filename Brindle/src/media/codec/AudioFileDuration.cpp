/*
 * Takes the length the decoder reports and falls back to decoding the whole stream when that is
 * zero or negative.
 */
#include "media/codec/AudioFileDuration.h"

#include <cstdlib>

#include "media/codec/FFmpegAudioDecoder.h"

namespace audio {

double getAudioFileDuration(const std::string& path, int* channelsOut)
{
    media::FFmpegAudioDecoder decoder;
    decoder.setLimits(media::kImportLimits);
    if (!decoder.openFile(path)) {
        decoder.close();
        return 0.0;
    }
    // Microseconds to seconds: 2500000 gives 2.5.
    double seconds = static_cast<double>(decoder.duration()) / 1000000.0;
    if (seconds <= 0.0) {
        // The container does not state its length: count what decodes.
        float* data = nullptr;
        const int64_t count = decoder.readAll(&data);
        std::free(data);
        const AudioFormat format = decoder.outputFormat();
        // The count spans all channels: 88200 samples in stereo at 44100 Hz last 1 s.
        seconds = static_cast<double>(count) / format.channels / format.sampleRate;
    }
    if (channelsOut && seconds > 0.0) {
        *channelsOut = decoder.channels();
    }
    decoder.close();
    return seconds;
}

}  // namespace audio
