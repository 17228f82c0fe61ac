#pragma once
// Start, width and key of one note (ticks relative to the pattern). A new
// end past the pattern's end lengthens the pattern; undo shortens it again.

#include <memory>

#include "view/undo/command/PianoUndoCmd.h"

namespace vynoa {

class Note;

class NoteGeometryCmd : public PianoUndoCmd {
public:
    NoteGeometryCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent);

    void SetNewGeometry(int start, int width, int key);
    void SetOldGeometry(int start, int width, int key);

    void redo() override;
    void undo() override;

private:
    void Apply(int start, int width, int key);

    std::shared_ptr<Note> note;
    int old_start = 0;
    int old_width = 0;
    int old_key = 0;
    int new_start = 0;
    int new_width = 0;
    int new_key = 0;
};

}  // namespace vynoa
