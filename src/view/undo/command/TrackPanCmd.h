#pragma once
// A track's pan (−10 left … 10 right), sent to the engine with the volume.
// Disturbs neither playback nor a rendering pass.

#include "view/undo/command/TrackFieldCmd.h"

namespace vynoa {


class TrackPanCmd : public TrackFieldCmd<float> {
public:
    TrackPanCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    void SetOldPan(float pan) { SetOld(pan); }
    // Also names the command.
    void SetNewPan(float pan);

protected:
    void Apply(const float& pan) override;
};

}  // namespace vynoa
