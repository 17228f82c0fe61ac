/*
 * Switches the open work's piano grid between two cell counts fixed at construction. The work is
 * looked up at each redo and undo rather than held by the command.
 */
#include "view/undo/command/PianoCellCommand.h"

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "works/bean/Work.h"

namespace vynoa {

PianoCellCommand::PianoCellCommand(int old_cells, int new_cells, QUndoCommand* parent)
    : VNUndoCmd(parent, false, false), old_cells(old_cells), new_cells(new_cells) {
    setText(QStringLiteral("编辑分割"));
}

void PianoCellCommand::redo() {
    QUndoCommand::redo();
    Apply(new_cells);
}

void PianoCellCommand::undo() {
    QUndoCommand::undo();
    Apply(old_cells);
}

void PianoCellCommand::Apply(int cells) {
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->SetPianoCells(cells);
    }
    // Sent after the value is stored, because listeners re-read the work when it arrives.
    AudioControl::GetInstance()->NotifyStateChanged();
}

}  // namespace vynoa
