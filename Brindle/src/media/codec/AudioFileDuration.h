#pragma once

#include <string>

namespace audio {

// Duration in seconds of the audio file at `path` (UTF-8), 0 when it cannot
// be opened or passes the import limits (media::kImportLimits): the length
// the container states when it states one, else the length that decodes. A
// whole-stream read of a whole file (FileDataSource) has exactly this length
// at any rate. When `channelsOut` is given it receives the channel count of
// the file's audio stream (untouched on failure). Uses no engine state; safe
// on any thread.
double getAudioFileDuration(const std::string& path, int* channelsOut);

}  // namespace audio
