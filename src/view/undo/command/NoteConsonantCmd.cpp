/*
 * Binds the shared note field command to the note's consonant length setter; redo and undo come
 * from the base.
 */
#include "view/undo/command/NoteConsonantCmd.h"

#include "view/undo/NoteItemsView.h"
#include "works/bean/note/Note.h"

namespace vynoa {


NoteConsonantCmd::NoteConsonantCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent)
    : NoteFieldCmd(view, std::move(note), &Note::SetUserConsonantLen, parent) {}

}  // namespace vynoa
