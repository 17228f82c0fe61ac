/*
 * Stores a pan value in the track, passes the track to the audio bridge and has the head re-read
 * its settings.
 */
#include "view/undo/command/TrackPanCmd.h"

#include <QString>

#include "models/audio/AudioBridge.h"
#include "works/bean/track/Track.h"

namespace vynoa {


TrackPanCmd::TrackPanCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : TrackFieldCmd(view, std::move(track), parent, false, false) {}

void TrackPanCmd::SetNewPan(float pan) {
    SetNew(pan);
    setText(QStringLiteral("设置声相：") + QString::number(pan, 'g', 6));
}

void TrackPanCmd::Apply(const float& pan) {
    if (!track) {
        return;
    }
    track->SetPan(pan);
    // The bridge gets the track and no pan value, so the new pan must be stored first.
    AudioBridge::GetInstance()->ModifyTrackVolume(track);
    Refresh();
}

}  // namespace vynoa
