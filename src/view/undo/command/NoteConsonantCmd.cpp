#include "view/undo/command/NoteConsonantCmd.h"

#include "view/piano/PianoState.h"
#include "works/bean/note/Note.h"

namespace vynoa {

NoteConsonantCmd::NoteConsonantCmd(PianoState* state, std::shared_ptr<Note> note, QUndoCommand* parent)
    : PianoUndoCmd(state, parent), note(std::move(note)) {}

void NoteConsonantCmd::redo() {
    BaseRedo();
    Apply(new_value);
}

void NoteConsonantCmd::undo() {
    BaseUndo();
    Apply(old_value);
}

void NoteConsonantCmd::Apply(int value) {
    if (!note) {
        return;
    }
    note->SetUserConsonantLen(value);
    state->UpdateNoteItem(note);
}

}  // namespace vynoa
