#include "view/undo/command/NoteConsonantCmd.h"

#include "works/bean/note/Note.h"

namespace vynoa {

NoteConsonantCmd::NoteConsonantCmd(PianoState* state, std::shared_ptr<Note> note, QUndoCommand* parent)
    : NoteFieldCmd(state, std::move(note), &Note::SetUserConsonantLen, parent) {}

}  // namespace vynoa
