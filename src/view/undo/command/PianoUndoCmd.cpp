#include "view/undo/command/PianoUndoCmd.h"

#include "models/module/TrackModuleService.h"
#include "models/works/WorkServices.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

PianoUndoCmd::PianoUndoCmd(PianoState* state, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false), state(state), track(state->GetTrack()), pattern(state->GetPattern()) {}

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
    state->SwitchPattern(track, pattern);
    emit TrackModuleService::GetInstance()->SnSwitchPatternSelectedByPianoUndoCmd(pattern);
    if (pattern) {
        pattern->MarkChanged();
    }
}

void PianoUndoCmd::Refresh() {
    if (!pattern) {
        return;
    }
    pattern->SortNotes();
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->CheckPatternNotes(pattern);
    }
    if (PianoScene* scene = state->GetScene()) {
        scene->update();
    }
}

}  // namespace vynoa
