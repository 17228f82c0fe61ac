#pragma once
// One int field of one note, written through the note's setter: the base of
// the commands that each change a single length of a note.

#include <memory>

#include "view/undo/command/FieldCmd.h"
#include "view/undo/command/PianoUndoCmd.h"

namespace vynoa {

class Note;

class NoteFieldCmd : public FieldCmd<PianoUndoCmd, int> {
public:
    void SetNewValue(int value) { SetNew(value); }
    void SetOldValue(int value) { SetOld(value); }

protected:
    using Setter = void (Note::*)(int);
    NoteFieldCmd(NoteItemsView* view, std::shared_ptr<Note> note, Setter setter, QUndoCommand* parent);
    void Apply(const int& value) override;

private:
    std::shared_ptr<Note> note;
    Setter setter;
};

}  // namespace vynoa
