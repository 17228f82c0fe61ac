#pragma once
// One change of the anchor tool's set of anchors as an undo step: the set
// shown before the change and the set after it. The tool has changed its
// anchors already when the command is pushed, so its first redo shows what
// is there. Redo shows the after set, undo the before set, each time as new
// point objects (through AnchorView). The work is not touched; the flags
// are those of the other curve commands.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class AnchorView;
struct AnchorState;

class AnchorCommand : public VNUndoCmd {
public:
    // `before` and `after` are snapshots no one changes afterwards.
    AnchorCommand(AnchorView* view, std::shared_ptr<const AnchorState> before,
                  std::shared_ptr<const AnchorState> after, QUndoCommand* parent);

    const AnchorState& Before() const { return *before; }
    const AnchorState& After() const { return *after; }

    void redo() override;
    void undo() override;

private:
    AnchorView* view;
    std::shared_ptr<const AnchorState> before;
    std::shared_ptr<const AnchorState> after;
};

}  // namespace vynoa
