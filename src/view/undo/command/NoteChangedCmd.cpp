#include "view/undo/command/NoteChangedCmd.h"

#include "view/piano/PianoState.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

NoteChangedCmd::NoteChangedCmd(PianoState* state, std::shared_ptr<Note> note, QUndoCommand* parent)
    : PianoUndoCmd(state, parent), note(std::move(note)) {
    setText(QStringLiteral("添加音符"));
}

void NoteChangedCmd::redo() {
    BaseRedo();
    if (!pattern || !note) {
        return;
    }
    if (remove) {
        Remove();
    } else {
        Add(true);
    }
    Refresh();
}

void NoteChangedCmd::undo() {
    BaseUndo();
    if (!pattern || !note) {
        return;
    }
    if (remove) {
        Add(false);
    } else {
        Remove();
        if (grown_from >= 0) {
            pattern->set_real_dur(grown_from);
            grown_from = -1;
        }
    }
    Refresh();
}

void NoteChangedCmd::Add(bool may_grow) {
    if (may_grow && pattern->GetRealDur() < note->EndTick()) {
        grown_from = pattern->GetRealDur();
        pattern->set_real_dur(note->EndTick());
    }
    pattern->AddNote(note);
    state->AddNoteItem(note, true);
}

void NoteChangedCmd::Remove() {
    state->RemoveNoteItem(note);
    pattern->RemoveNote(note);
}

}  // namespace vynoa
