/*
 * Writes the mute flag to the pattern first, then notifies the engine and repaints, so both work
 * from the new value. A null pattern makes the step do nothing.
 */
#include "view/undo/command/PatternMuteCmd.h"

#include "models/audio/AudioBridge.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/pattern/Pattern.h"

namespace vynoa {


PatternMuteCmd::PatternMuteCmd(PatternItemsView* view, std::shared_ptr<Pattern> pattern, QUndoCommand* parent)
    : FieldCmd(parent, false, false), view(view), pattern(std::move(pattern)) {}

void PatternMuteCmd::Apply(const bool& mute) {
    if (!pattern) {
        return;
    }
    pattern->SetMute(mute);
    AudioBridge::GetInstance()->ModifyPattern(pattern);
    view->RepaintPatterns();
}

}  // namespace vynoa
