#pragma once
// Mutes or unmutes a pattern: the model, the engine (which re-reads the
// pattern's mute) and a repaint of the track scene. Leaves rendering and
// playback running. The creator names the command.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Pattern;
class TrackState;

class PatternMuteCmd : public VNUndoCmd {
public:
    PatternMuteCmd(TrackState* state, std::shared_ptr<Pattern> pattern, QUndoCommand* parent = nullptr);

    void SetNewMute(bool mute) { new_mute = mute; }
    void SetOldMute(bool mute) { old_mute = mute; }

    void undo() override;
    void redo() override;

private:
    void Apply(bool mute);

    TrackState* state;
    std::shared_ptr<Pattern> pattern;
    bool old_mute = false;
    bool new_mute = false;
};

}  // namespace vynoa
