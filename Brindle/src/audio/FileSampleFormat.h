#pragma once
// The sample format a file is written in, chosen from its extension (the text
// after the last '.', case-sensitive): "wav" by bits (16 -> 1, 24 -> 2,
// 32 -> 3, else -1), "mp3"/"m4a" -> planar float 8, anything else -1.

#include <string>

namespace audio {

int fileSampleFormat(const std::string& path, int bits);
std::string fileExtension(const std::string& path);

}  // namespace audio
