/*
 * Writes one int into a note through the setter picked by the derived command, then has the view
 * update that note's item.
 */
#include "view/undo/command/NoteFieldCmd.h"

#include "view/undo/NoteItemsView.h"
#include "works/bean/note/Note.h"

namespace vynoa {

NoteFieldCmd::NoteFieldCmd(NoteItemsView* view, std::shared_ptr<Note> note, Setter setter, QUndoCommand* parent)
    : FieldCmd(view, parent), note(std::move(note)), setter(setter) {}

void NoteFieldCmd::Apply(const int& value) {
    if (!note) {
        return;
    }
    (note.get()->*setter)(value);
    view->UpdateNoteItem(note);
}

}  // namespace vynoa
