#pragma once
// Base of the note commands. It remembers the track and pattern open in the
// piano roll when it was made and re-opens them before every redo and undo,
// so that undoing an edit always shows the pattern it belongs to; then it
// marks the pattern changed, which has it rendered again.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class PianoState;
class SingPattern;
class SingTrack;

class PianoUndoCmd : public VNUndoCmd {
public:
    PianoUndoCmd(PianoState* state, QUndoCommand* parent);

    void redo() override;
    void undo() override;

protected:
    // Children first, then the pattern re-opened, selected in the track view
    // and marked changed.
    void BaseRedo();
    void BaseUndo();
    // Sorts the notes, checks them and repaints the piano scene.
    void Refresh();

    PianoState* state;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;

private:
    void Reopen();
};

}  // namespace vynoa
