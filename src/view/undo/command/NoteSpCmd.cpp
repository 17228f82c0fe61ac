/*
 * Binds the shared note field command to the note's breath length setter, adding no steps itself.
 */
#include "view/undo/command/NoteSpCmd.h"

#include "view/undo/NoteItemsView.h"
#include "works/bean/note/Note.h"

namespace vynoa {


NoteSpCmd::NoteSpCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent)
    : NoteFieldCmd(view, std::move(note), &Note::SetUserSpLen, parent) {}

}  // namespace vynoa
