#pragma once
// The grid division of the piano roll. Neither rendering nor playback is
// disturbed by it; the views re-read the work on AudioControl::StateChanged.

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class PianoCellCommand : public VNUndoCmd {
public:
    PianoCellCommand(int old_cells, int new_cells, QUndoCommand* parent = nullptr);

    void redo() override;
    void undo() override;

private:
    static void Apply(int cells);

    int old_cells;
    int new_cells;
};

}  // namespace vynoa
