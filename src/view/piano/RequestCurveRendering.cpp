/*
 * Makes one AudioControl request per call, chosen by whether playback is running.
 */
#include "view/piano/RequestCurveRendering.h"

#include "models/audio/AudioControl.h"

namespace vynoa {

void RequestCurveRendering() {
    AudioControl* control = AudioControl::GetInstance();
    if (control->is_play()) {
        // Called although already playing, for the singing pass it starts.
        control->StartPlayback();
    } else {
        control->RequestParameterPass();
    }
}

}  // namespace vynoa
