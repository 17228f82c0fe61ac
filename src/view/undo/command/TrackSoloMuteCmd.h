#pragma once
// A track's solo and mute flags together. The engine applies solo and mute
// of every track again (a soloed track silences the others), the heads and
// the patterns are repainted, and the piano roll hears of the solo.

#include "view/undo/command/TrackFieldCmd.h"

namespace vynoa {


struct SoloMute {
    bool solo = false;
    bool mute = false;
};

class TrackSoloMuteCmd : public TrackFieldCmd<SoloMute> {
public:
    TrackSoloMuteCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    void SetOldState(bool solo, bool mute) { SetOld({solo, mute}); }
    void SetNewState(bool solo, bool mute) { SetNew({solo, mute}); }

protected:
    void Apply(const SoloMute& flags) override;
};

}  // namespace vynoa
