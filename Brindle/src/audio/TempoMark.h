#pragma once
// The song's tempo and time-signature lists as the metronome receives them,
// in ascending time, the first entry at 0 s.

#include <cstdint>

namespace audio {

struct TempoMark {
    double seconds = 0.0;  // where the tempo starts on the song timeline
    double bpm = 120.0;
};

struct BeatMark {
    int32_t denominator = 4;  // the beat's note value (4 = quarter)
    int32_t numerator = 4;    // beats per bar
    double seconds = 0.0;     // where the time signature starts
};

}  // namespace audio
