/*
 * Gives note commands their common frame: run the child commands, re-open the remembered pattern,
 * mark it changed. Derived commands call BaseRedo or BaseUndo first and then make their own edit.
 */
#include "view/undo/command/PianoUndoCmd.h"

#include "models/audio/AudioBridge.h"
#include "models/module/TrackModuleService.h"
#include "models/works/WorkServices.h"
#include "view/undo/NoteItemsView.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/NoteUpkeep.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {


// The view is asked for its open track and pattern right here, so it must not be null and must
// already show the pattern being edited.
PianoUndoCmd::PianoUndoCmd(NoteItemsView* view, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false), view(view), track(view->OpenTrack()), pattern(view->OpenPattern()) {}

void PianoUndoCmd::redo() {
    BaseRedo();
}

void PianoUndoCmd::undo() {
    BaseUndo();
}

void PianoUndoCmd::BaseRedo() {
    QUndoCommand::redo();
    Reopen();
}

void PianoUndoCmd::BaseUndo() {
    QUndoCommand::undo();
    Reopen();
}

void PianoUndoCmd::Reopen() {
    view->ShowPattern(track, pattern);
    emit TrackModuleService::GetInstance()->SnSwitchPatternSelectedByPianoUndoCmd(pattern);
    if (pattern) {
        pattern->MarkChanged();
    }
}

void PianoUndoCmd::Refresh() {
    if (!pattern) {
        return;
    }
    NoteUpkeep::Request(pattern, WorkServices::OpenWork(), NoteUpkeep::kSortAndCheck);
    view->RepaintNotes();
}

// With a length of 1920 and an end of 2400, 1920 is remembered and the length becomes 2400. An end
// of 1920 or less changes nothing, so ShrinkBack then has nothing to undo.
void PianoUndoCmd::GrowPatternTo(int end) {
    if (pattern && pattern->GetRealDur() < end) {
        grown_from = pattern->GetRealDur();
        pattern->set_real_dur(end);
        // The engine's pattern (and its volume envelope) grows with it, before
        // a curve written in the same step reaches the new ticks.
        AudioBridge::GetInstance()->ModifyPattern(pattern);
    }
}

void PianoUndoCmd::ShrinkBack() {
    if (pattern && grown_from >= 0) {
        pattern->set_real_dur(grown_from);
        // Cleared so that a second call does nothing until the pattern grows again.
        grown_from = -1;
        AudioBridge::GetInstance()->ModifyPattern(pattern);
    }
}

}  // namespace vynoa
