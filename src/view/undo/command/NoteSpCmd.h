#pragma once
// The user breath length of one note, in ticks (0: not set, the computed
// length applies).

#include <memory>

#include "view/undo/command/PianoUndoCmd.h"

namespace vynoa {

class Note;

class NoteSpCmd : public PianoUndoCmd {
public:
    NoteSpCmd(PianoState* state, std::shared_ptr<Note> note, QUndoCommand* parent);

    void SetNewValue(int value) { new_value = value; }
    void SetOldValue(int value) { old_value = value; }

    void redo() override;
    void undo() override;

private:
    void Apply(int value);

    std::shared_ptr<Note> note;
    int old_value = 0;
    int new_value = 0;
};

}  // namespace vynoa
