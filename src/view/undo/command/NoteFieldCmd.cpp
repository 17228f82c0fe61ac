#include "view/undo/command/NoteFieldCmd.h"

#include "view/piano/PianoState.h"
#include "works/bean/note/Note.h"

namespace vynoa {

NoteFieldCmd::NoteFieldCmd(PianoState* state, std::shared_ptr<Note> note, Setter setter, QUndoCommand* parent)
    : PianoUndoCmd(state, parent), note(std::move(note)), setter(setter) {}

void NoteFieldCmd::redo() {
    BaseRedo();
    Apply(new_value);
}

void NoteFieldCmd::undo() {
    BaseUndo();
    Apply(old_value);
}

void NoteFieldCmd::Apply(int value) {
    if (!note) {
        return;
    }
    (note.get()->*setter)(value);
    state->UpdateNoteItem(note);
}

}  // namespace vynoa
