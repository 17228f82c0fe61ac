#pragma once
// The user consonant length of one note, in ticks (0: not set, the computed
// length applies).

#include "view/undo/command/NoteFieldCmd.h"

namespace vynoa {

class NoteConsonantCmd : public NoteFieldCmd {
public:
    NoteConsonantCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent);
};

}  // namespace vynoa
