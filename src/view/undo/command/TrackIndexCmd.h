#pragma once
// Moves a track from one row of the work to another. The header column and
// the track view follow; the audio engine mixes tracks without an order, so
// it is not told. Holds only the two rows: every command above it on the
// stack has been undone before it is, so the rows still name the same
// places. Pauses playback and interrupts the rendering pass in progress.

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class PatternItemsView;

class TrackIndexCmd : public VNUndoCmd {
public:
    explicit TrackIndexCmd(PatternItemsView* view, QUndoCommand* parent = nullptr);

    void SetFromIndex(int index) { from_index = index; }
    void SetToIndex(int index) { to_index = index; }

    void undo() override;
    void redo() override;

private:
    void Move(int from, int to);

    PatternItemsView* view;
    int from_index = 0;
    int to_index = 0;
};

}  // namespace vynoa
