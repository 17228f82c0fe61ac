#pragma once
// Mutes or unmutes a pattern: the model, the engine (which re-reads the
// pattern's mute) and a repaint of the track's patterns. Leaves rendering
// and playback running. The creator names the command.

#include <memory>

#include "view/undo/VNUndoCmd.h"
#include "view/undo/command/FieldCmd.h"

namespace vynoa {

class Pattern;
class PatternItemsView;

class PatternMuteCmd : public FieldCmd<VNUndoCmd, bool> {
public:
    PatternMuteCmd(PatternItemsView* view, std::shared_ptr<Pattern> pattern, QUndoCommand* parent = nullptr);

    void SetNewMute(bool mute) { SetNew(mute); }
    void SetOldMute(bool mute) { SetOld(mute); }

protected:
    void Apply(const bool& mute) override;

private:
    PatternItemsView* view;
    std::shared_ptr<Pattern> pattern;
};

}  // namespace vynoa
