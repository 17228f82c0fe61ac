/*
 * Applies one of two stored placements to a pattern, then passes it on to the engine, the note
 * upkeep and the track view. Both placements must be set before the command is pushed, because
 * unset values are zero and would be applied as such.
 */
#include "view/undo/command/PatternGeometryCmd.h"

#include "models/audio/AudioBridge.h"
#include "models/works/WorkServices.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/pattern/NoteUpkeep.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {


PatternGeometryCmd::PatternGeometryCmd(PatternItemsView* view, std::shared_ptr<Pattern> pattern, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), view(view), pattern(std::move(pattern)) {}

void PatternGeometryCmd::SetNewGeometry(int real_pos, int real_dur, int play_pos, int play_dur) {
    new_real_pos = real_pos;
    new_real_dur = real_dur;
    new_play_pos = play_pos;
    new_play_dur = play_dur;
}

void PatternGeometryCmd::SetOldGeometry(int real_pos, int real_dur, int play_pos, int play_dur) {
    old_real_pos = real_pos;
    old_real_dur = real_dur;
    old_play_pos = play_pos;
    old_play_dur = play_dur;
}

void PatternGeometryCmd::redo() {
    QUndoCommand::redo();
    Apply(new_real_pos, new_real_dur, new_play_pos, new_play_dur);
}

void PatternGeometryCmd::undo() {
    QUndoCommand::undo();
    Apply(old_real_pos, old_real_dur, old_play_pos, old_play_dur);
}

void PatternGeometryCmd::Apply(int real_pos, int real_dur, int play_pos, int play_dur) {
    if (!pattern) {
        return;
    }
    // The model is complete before anyone is told: the engine, upkeep and view calls below all
    // receive the pattern with its four new values.
    pattern->SetRealPos(real_pos);
    // A singing pattern resizes its curves here, before the window is set.
    pattern->set_real_dur(real_dur);
    pattern->SetPlayPos(play_pos);
    pattern->SetPlayDur(play_dur);
    // Also stores an audio pattern's seconds from its new ticks.
    AudioBridge::GetInstance()->ModifyPattern(pattern);
    // The type check is what makes the static cast valid. Only kCheck is requested, without a
    // sort, since this command does not touch the notes or their order.
    if (pattern->GetType() == Track::kSing) {
        NoteUpkeep::Request(std::static_pointer_cast<SingPattern>(pattern), WorkServices::OpenWork(),
                            NoteUpkeep::kCheck);
    }
    view->UpdatePatternItem(pattern);
}

}  // namespace vynoa
