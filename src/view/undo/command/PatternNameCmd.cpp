#include "view/undo/command/PatternNameCmd.h"

#include "view/track/TrackState.h"
#include "works/bean/pattern/Pattern.h"

namespace vynoa {

PatternNameCmd::PatternNameCmd(TrackState* state, std::shared_ptr<Pattern> pattern, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), state(state), pattern(std::move(pattern)) {}

void PatternNameCmd::redo() {
    QUndoCommand::redo();
    Apply(new_name);
}

void PatternNameCmd::undo() {
    QUndoCommand::undo();
    Apply(old_name);
}

void PatternNameCmd::Apply(const QString& name) {
    if (!pattern) {
        return;
    }
    pattern->SetName(name);
    state->RepaintScene();
}

}  // namespace vynoa
