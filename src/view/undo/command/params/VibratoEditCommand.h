#pragma once
// One change of a note's vibrato as an undo step: the nine values before
// and after. The vibrato editor has changed the note already when the
// command is pushed, so its first redo writes what is there.
//
// Redo copies the new values, undo the old ones, into the note's own
// Vibrato object (Vibrato::CopyFrom): the object stays the note's, only its
// values change. Both then tell the piano roll to show the note's vibrato
// again. The vibrato is an editing aid: what is sung is the pitch curve, so
// nothing is asked of rendering here.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class CurveView;
class Note;
class Vibrato;

class VibratoEditCommand : public VNUndoCmd {
public:
    // Both vibratos are copied: later changes of the caller's objects do
    // not reach the command.
    VibratoEditCommand(CurveView* view, std::shared_ptr<Note> note, const std::shared_ptr<Vibrato>& old_vibrato,
                       const std::shared_ptr<Vibrato>& new_vibrato, QUndoCommand* parent);
    ~VibratoEditCommand() override;

    const std::shared_ptr<Note>& GetNote() const { return note; }
    const Vibrato& OldVibrato() const { return *old_vibrato; }
    const Vibrato& NewVibrato() const { return *new_vibrato; }

    void redo() override;
    void undo() override;

private:
    void Write(const std::shared_ptr<Vibrato>& values);

    CurveView* view;
    std::shared_ptr<Note> note;
    std::shared_ptr<Vibrato> old_vibrato;
    std::shared_ptr<Vibrato> new_vibrato;
};

}  // namespace vynoa
