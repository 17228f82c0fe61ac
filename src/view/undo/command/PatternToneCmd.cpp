/*
 * Writes an audio pattern's transposition in semitones, then notifies the engine and repaints, so
 * both find the new value in the model. A null pattern skips all three.
 */
#include "view/undo/command/PatternToneCmd.h"

#include "models/audio/AudioBridge.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/pattern/AudioPattern.h"

namespace vynoa {


PatternToneCmd::PatternToneCmd(PatternItemsView* view, std::shared_ptr<AudioPattern> pattern, QUndoCommand* parent)
    : FieldCmd(parent, false, false), view(view), pattern(std::move(pattern)) {}

void PatternToneCmd::Apply(const float& semitones) {
    if (!pattern) {
        return;
    }
    pattern->SetRisingFallingTone(semitones);
    AudioBridge::GetInstance()->ModifyPattern(pattern);
    view->RepaintPatterns();
}

}  // namespace vynoa
