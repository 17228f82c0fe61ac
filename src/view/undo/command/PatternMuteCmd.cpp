#include "view/undo/command/PatternMuteCmd.h"

#include "models/audio/AudioBridge.h"
#include "view/track/TrackState.h"
#include "works/bean/pattern/Pattern.h"

namespace vynoa {

PatternMuteCmd::PatternMuteCmd(TrackState* state, std::shared_ptr<Pattern> pattern, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), state(state), pattern(std::move(pattern)) {}

void PatternMuteCmd::redo() {
    QUndoCommand::redo();
    Apply(new_mute);
}

void PatternMuteCmd::undo() {
    QUndoCommand::undo();
    Apply(old_mute);
}

void PatternMuteCmd::Apply(bool mute) {
    if (!pattern) {
        return;
    }
    pattern->SetMute(mute);
    AudioBridge::GetInstance()->ModifyPattern(pattern);
    state->RepaintScene();
}

}  // namespace vynoa
