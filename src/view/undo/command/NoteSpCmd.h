#pragma once
// The user breath length of one note, in ticks (0: not set, the computed
// length applies).

#include "view/undo/command/NoteFieldCmd.h"

namespace vynoa {

class NoteSpCmd : public NoteFieldCmd {
public:
    NoteSpCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent);
};

}  // namespace vynoa
