/*
 * Copies one of two stored sets of vibrato values into a note and then tells the view that the
 * curves changed. The constructor makes private copies of both sets, so undo and redo can be
 * repeated with the same result.
 */
#include "view/undo/command/params/VibratoEditCommand.h"

#include <QCoreApplication>

#include <utility>

#include "view/undo/CurveView.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"

namespace vynoa {

VibratoEditCommand::VibratoEditCommand(CurveView* view, std::shared_ptr<Note> note,
                                       const std::shared_ptr<Vibrato>& old_vibrato,
                                       const std::shared_ptr<Vibrato>& new_vibrato, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false),
      view(view),
      note(std::move(note)),
      old_vibrato(std::make_shared<Vibrato>(old_vibrato)),
      new_vibrato(std::make_shared<Vibrato>(new_vibrato)) {
    setText(QCoreApplication::translate("VibratoEditCommand", "编辑颤音"));
}

VibratoEditCommand::~VibratoEditCommand() = default;

void VibratoEditCommand::redo() {
    Write(new_vibrato);
}

void VibratoEditCommand::undo() {
    Write(old_vibrato);
}

void VibratoEditCommand::Write(const std::shared_ptr<Vibrato>& values) {
    if (!note) {
        return;
    }
    // Relies on the note having a Vibrato object to copy into. The stored set is just read here,
    // and the copy comes before the view is told, so a redraw finds the new values.
    note->GetVibrato()->CopyFrom(values);
    if (view) {
        view->CurvesChanged();
    }
}

}  // namespace vynoa
