#pragma once
// Replaces the open work's whole tempo list. The creator takes a snapshot
// before its edit, changes the work's list directly, then takes the snapshot
// after and pushes; redo and undo rebuild the list from copies of one
// snapshot, so later edits of the work's own marks never reach them. A tempo
// change moves every note in time: it interrupts rendering and playback.

#include <QList>

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Tempo;

class SongTempoEditCommand : public VNUndoCmd {
public:
    explicit SongTempoEditCommand(QUndoCommand* parent = nullptr);

    // Copies the work's current marks into the before (true) or after list;
    // the after snapshot names the command after the new BPMs, e.g.
    // "编辑速度(120,96.5)".
    void Snapshot(bool before);

    void undo() override;
    void redo() override;

private:
    static void Apply(const QList<std::shared_ptr<Tempo>>& marks);

    QList<std::shared_ptr<Tempo>> before_marks;
    QList<std::shared_ptr<Tempo>> after_marks;
};

}  // namespace vynoa
