#pragma once
// A track of imported audio.

#include "works/bean/track/PatternTrack.h"

namespace vynoa {

class AudioTrack : public PatternTrack {
public:
    static const char* const kColor;  // "#575757"

    AudioTrack();

    int GetType() const override { return kAudio; }
};

}  // namespace vynoa
