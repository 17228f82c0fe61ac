/*
 * Adds or removes one note in the pattern and its item in the view; the remove flag swaps which of
 * the two redo and undo perform.
 */
#include "view/undo/command/NoteChangedCmd.h"

#include "view/undo/NoteItemsView.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {


NoteChangedCmd::NoteChangedCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent)
    : PianoUndoCmd(view, parent), note(std::move(note)) {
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
        // Putting a removed note back does not grow the pattern; only redoing an addition does,
        // and ShrinkBack is that case's counterpart.
        Add(false);
    } else {
        Remove();
        ShrinkBack();
    }
    Refresh();
}

void NoteChangedCmd::Add(bool may_grow) {
    if (may_grow) {
        GrowPatternTo(note->EndTick());
    }
    pattern->AddNote(note);
    view->AddNoteItem(note, true);
}

void NoteChangedCmd::Remove() {
    // Reverse order of Add: the item goes first, then the note.
    view->RemoveNoteItem(note);
    pattern->RemoveNote(note);
}

}  // namespace vynoa
