#pragma once
// What the clipboard needs of the piano roll to copy, paste, clone and split
// notes: the note commands' view (NoteItemsView), the play cursor in pattern
// ticks, the selection, the note items' edit copies and the road its steps
// take to the undo stack. PianoState implements it; the clipboard sees
// nothing else of the view.

#include <QList>

#include <memory>

#include "view/undo/EditStep.h"
#include "view/undo/NoteItemsView.h"

class QUndoCommand;

namespace vynoa {

class Note;

class NoteClipView : public NoteItemsView {
public:
    // Song tick to pattern tick of the open pattern.
    virtual int TickInPattern(int tick) const = 0;
    // The notes of the selected items, in the order the scene lists them.
    virtual QList<std::shared_ptr<Note>> SelectedNotesInSceneOrder() const = 0;
    virtual void ClearNoteSelection() = 0;
    // Starts the edit copy of `note`'s item (when it has none) and sets the
    // copy's width so that it ends at pattern tick `end`.
    virtual void EditNoteEnd(const std::shared_ptr<Note>& note, int end) = 0;
    // Every item whose edit copy differs from its note adds its commands
    // under `parent`; nothing is pushed.
    virtual void AddNoteEdits(bool set_text, QUndoCommand* parent) = 0;
    // Where the view's finished steps go.
    virtual EditStep::Push StepPush() const = 0;
};

}  // namespace vynoa
