#include "view/undo/command/PatternToneCmd.h"

#include "models/audio/AudioBridge.h"
#include "view/track/TrackState.h"
#include "works/bean/pattern/AudioPattern.h"

namespace vynoa {

PatternToneCmd::PatternToneCmd(TrackState* state, std::shared_ptr<AudioPattern> pattern, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), state(state), pattern(std::move(pattern)) {}

void PatternToneCmd::redo() {
    QUndoCommand::redo();
    Apply(new_tone);
}

void PatternToneCmd::undo() {
    QUndoCommand::undo();
    Apply(old_tone);
}

void PatternToneCmd::Apply(float semitones) {
    if (!pattern) {
        return;
    }
    pattern->SetRisingFallingTone(semitones);
    AudioBridge::GetInstance()->ModifyPattern(pattern);
    state->RepaintScene();
}

}  // namespace vynoa
