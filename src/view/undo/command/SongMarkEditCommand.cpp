/*
 * Keeps the AudioControl dependency out of the template header.
 */
#include "view/undo/command/SongMarkEditCommand.h"

#include "models/audio/AudioControl.h"

namespace vynoa {

void NotifySongMarksChanged() {
    AudioControl::GetInstance()->NotifyStateChanged();
}

}  // namespace vynoa
