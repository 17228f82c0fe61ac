#pragma once
// Moves or resizes a pattern: its real start and length and its audible
// window. The four values are set in that order, so a singing pattern's
// curves follow its new length before the window is placed in it; undo sets
// the old four the same way. The engine gets the new place, the track view
// re-places the item; a singing
// pattern's note statuses are kept for its new window (NoteUpkeep). Leaves rendering and playback running (the setters
// mark the pattern for rendering). The creator names the command.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Pattern;
class PatternItemsView;

class PatternGeometryCmd : public VNUndoCmd {
public:
    PatternGeometryCmd(PatternItemsView* view, std::shared_ptr<Pattern> pattern, QUndoCommand* parent = nullptr);

    void SetNewGeometry(int real_pos, int real_dur, int play_pos, int play_dur);
    void SetOldGeometry(int real_pos, int real_dur, int play_pos, int play_dur);

    void undo() override;
    void redo() override;

private:
    void Apply(int real_pos, int real_dur, int play_pos, int play_dur);

    PatternItemsView* view;
    std::shared_ptr<Pattern> pattern;
    int old_real_pos = 0;
    int old_real_dur = 0;
    int old_play_pos = 0;
    int old_play_dur = 0;
    int new_real_pos = 0;
    int new_real_dur = 0;
    int new_play_pos = 0;
    int new_play_dur = 0;
};

}  // namespace vynoa
