#pragma once
// One finished gesture on a track's volume fader: redo and undo write the
// track's volume and have the audio bridge re-send it. Neither a rendering
// pass nor playback is disturbed by it.

#include <QObject>

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Track;

class TrackVolumeCommand : public VNUndoCmd {
public:
    // `state` is the track view's state object that shows the track.
    TrackVolumeCommand(QObject* state, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    // The volume (dB) undo restores.
    void SetOldVolume(float volume);
    // The volume (dB) redo sets; also names the command.
    void SetNewVolume(float volume);

    // The track view's state object, told of the change by the track view.
    QObject* GetState() const { return state; }

    void undo() override;
    void redo() override;

private:
    void Apply(float volume);

    QObject* state;
    std::shared_ptr<Track> track;
    float old_volume = 0.0f;
    float new_volume = 0.0f;
};

}  // namespace vynoa
