#pragma once
// Small helpers shared by the decoder and the encoder (private to media).

#include <string>

extern "C" {
#include <libavutil/error.h>
}

// Last of the FFmpeg headers: the calls below go through the loaded table.
#include "media/codec/FFmpegCalls.h"

namespace media {

// FFmpeg's text for an error code.
inline std::string FFmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace media
