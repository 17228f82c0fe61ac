/*
 * Starts an audio track with the fixed grey as its colour.
 */
#include "works/bean/track/AudioTrack.h"

namespace vynoa {

const char* const AudioTrack::kColor = "#575757";

AudioTrack::AudioTrack() {
    SetColor(QString::fromLatin1(kColor));
}

}  // namespace vynoa
