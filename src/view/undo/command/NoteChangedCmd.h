#pragma once
// Adds a note to the open pattern, or removes it (SetRemove). The note
// object is kept, so undoing a removal puts back the very same note. An
// addition that reaches past the pattern's end lengthens the pattern; its
// undo shortens it again.

#include <memory>

#include "view/undo/command/PianoUndoCmd.h"

namespace vynoa {

class Note;

class NoteChangedCmd : public PianoUndoCmd {
public:
    NoteChangedCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent = nullptr);

    // The command removes the note instead of adding it (same text).
    void SetRemove(bool remove) { this->remove = remove; }
    bool IsRemove() const { return remove; }

    void redo() override;
    void undo() override;

private:
    void Add(bool may_grow);
    void Remove();

    std::shared_ptr<Note> note;
    bool remove = false;
};

}  // namespace vynoa
