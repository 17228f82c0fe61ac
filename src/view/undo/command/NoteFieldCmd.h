#pragma once
// One int field of one note, written through the note's setter: the base of
// the commands that each change a single length of a note.

#include <memory>

#include "view/undo/command/PianoUndoCmd.h"

namespace vynoa {

class Note;

class NoteFieldCmd : public PianoUndoCmd {
public:
    void SetNewValue(int value) { new_value = value; }
    void SetOldValue(int value) { old_value = value; }

    void redo() override;
    void undo() override;

protected:
    using Setter = void (Note::*)(int);

    NoteFieldCmd(PianoState* state, std::shared_ptr<Note> note, Setter setter, QUndoCommand* parent);

private:
    void Apply(int value);

    std::shared_ptr<Note> note;
    Setter setter;
    int old_value = 0;
    int new_value = 0;
};

}  // namespace vynoa
