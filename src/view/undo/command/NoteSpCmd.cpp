#include "view/undo/command/NoteSpCmd.h"

#include "view/piano/PianoState.h"
#include "works/bean/note/Note.h"

namespace vynoa {

NoteSpCmd::NoteSpCmd(PianoState* state, std::shared_ptr<Note> note, QUndoCommand* parent)
    : PianoUndoCmd(state, parent), note(std::move(note)) {}

void NoteSpCmd::redo() {
    BaseRedo();
    Apply(new_value);
}

void NoteSpCmd::undo() {
    BaseUndo();
    Apply(old_value);
}

void NoteSpCmd::Apply(int value) {
    if (!note) {
        return;
    }
    note->SetUserSpLen(value);
    state->UpdateNoteItem(note);
}

}  // namespace vynoa
