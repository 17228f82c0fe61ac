/*
 * Picks an output file's sample format from its extension and, for wav alone, the bit depth.
 */
#include "audio/FileSampleFormat.h"

#include "media/codec/AudioFormat.h"

namespace audio {

std::string fileExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    // Without a dot the whole path comes back, so a path of just "wav" counts as wav.
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

int fileSampleFormat(const std::string& path, int bits)
{
    const std::string ext = fileExtension(path);
    if (ext == "wav") {
        switch (bits) {
        case 16: return kSampleS16;
        case 24: return kSampleS32;
        case 32: return kSampleFloat;
        default: return -1;
        }
    }
    if (ext == "mp3" || ext == "m4a") {
        return kSampleFloatPlanar;
    }
    return -1;
}

}  // namespace audio
