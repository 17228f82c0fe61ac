#pragma once
// Base of the note commands. It remembers the track and pattern open in the
// piano roll when it was made and re-opens them before every redo and undo,
// so that undoing an edit always shows the pattern it belongs to; then it
// marks the pattern changed, which has it rendered again. It sees the piano
// roll only through NoteItemsView.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class NoteItemsView;
class SingPattern;
class SingTrack;

class PianoUndoCmd : public VNUndoCmd {
public:
    PianoUndoCmd(NoteItemsView* view, QUndoCommand* parent);

    void redo() override;
    void undo() override;

protected:
    // Children first, then the pattern re-opened, selected in the track view
    // and marked changed.
    void BaseRedo();
    void BaseUndo();
    // Asks the pattern's note order and statuses to be kept (once per step,
    // see NoteUpkeep) and repaints the notes.
    void Refresh();
    // Lengthens the pattern to `end` when it is shorter (remembering its
    // length); ShrinkBack gives that length back once. Both tell the audio
    // engine the pattern's new range.
    void GrowPatternTo(int end);
    void ShrinkBack();

    NoteItemsView* view;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;

private:
    void Reopen();
    // The pattern's length before GrowPatternTo grew it; -1 when it did not.
    int grown_from = -1;
};

}  // namespace vynoa
