/*
 * Writes a volume to the track, passes the track to the audio bridge and lets the view re-read the
 * head. Undo and redo share this path and differ in the value they hand over.
 */
#include "view/undo/command/TrackVolumeCommand.h"

#include <QString>

#include "models/audio/AudioBridge.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/track/Track.h"

namespace vynoa {

TrackVolumeCommand::TrackVolumeCommand(QObject* state, std::shared_ptr<Track> track, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), state(state), track(std::move(track)) {}

void TrackVolumeCommand::SetOldVolume(float volume) {
    old_volume = volume;
}

void TrackVolumeCommand::SetNewVolume(float volume) {
    new_volume = volume;
    // Six significant digits hide the float's rounding: -0.1f widens to about -0.100000001 but is
    // shown as -0.1.
    setText(QStringLiteral("设置响度：") + QString::number(volume, 'g', 6));
}

void TrackVolumeCommand::undo() {
    Apply(old_volume);
}

void TrackVolumeCommand::redo() {
    Apply(new_volume);
}

void TrackVolumeCommand::Apply(float volume) {
    if (!track) {
        return;
    }
    track->SetVolume(volume);
    AudioBridge::GetInstance()->ModifyTrackVolume(track);
    // The track's head re-reads its settings.
    if (auto* view = dynamic_cast<PatternItemsView*>(state)) {
        // Skipped when `state` is null or is no PatternItemsView; the model and the engine have
        // the new volume by then.
        view->TrackSettingsChanged(track);
    }
}

}  // namespace vynoa
