#include "view/undo/command/NoteSpCmd.h"

#include "works/bean/note/Note.h"

namespace vynoa {

NoteSpCmd::NoteSpCmd(PianoState* state, std::shared_ptr<Note> note, QUndoCommand* parent)
    : NoteFieldCmd(state, std::move(note), &Note::SetUserSpLen, parent) {}

}  // namespace vynoa
