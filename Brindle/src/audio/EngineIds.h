#pragma once
// Identifiers handed to the application for patterns and fragments: a
// process-wide 64-bit counter, so an id is never given out twice and a
// removed object's id never becomes valid again. Any thread may call it.

#include <cstdint>

namespace audio {

// Returns the next id (1, 2, 3, ...).
int64_t nextEngineId();

}  // namespace audio
