#pragma once
// One note of a syllable feature on the 200-frames-per-second grid.

#include "util/PitchUtil.h"

namespace vynoa {

// Frame 0 is the start of the pattern; frames before it are negative.
struct NoteFeature {
    int startFrameIndex = 0;
    int pitch = 0;  // key index; 0 for silence, short-pause and rest syllables

    double GetStartTime() const { return FrameToSecond(startFrameIndex); }
};

}  // namespace vynoa
