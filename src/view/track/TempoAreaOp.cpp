/*
 * Supplies MarkLaneOp with what is particular to tempo marks: how to count, place, label, move,
 * add and remove them in a Work. A mark's key is its tick, so the two conversions return their
 * argument and SnapKey alone adjusts a position. Value edits run through EditMarks, and NewCommand
 * provides the undo command that records the marks around an edit.
 */
#include "view/track/TempoAreaOp.h"

#include <optional>

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/track/TrackState.h"
#include "view/undo/command/SongTempoEditCommand.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

TempoAreaOp::TempoAreaOp(TrackState* state, QObject* scene)
    : MarkLaneOp(state, scene, {tr("相同位置已存在曲速"), tr("无法操作起始位置曲速"), tr("删除曲速")}) {
    connect(state, &TrackState::SnInsertTempo, this, &TempoAreaOp::EditOrAddAtPlayPosition);
}

void TempoAreaOp::OpenBpmDialog(int index) {
    if (!state->seams.ask_tempo) {
        return;
    }
    // An empty answer from the dialog starts no edit.
    if (const std::optional<double> bpm = state->seams.ask_tempo()) {
        // The closure refers to the local bpm and index by reference, so EditMarks has to run it
        // before returning.
        EditMarks([&](Work& work) { return work.ModifyTempo(index, static_cast<float>(*bpm)); });
    }
}

int TempoAreaOp::MarkCount(const Work& work) const {
    return work.GetTempoCount();
}

int TempoAreaOp::MarkKey(const Work& work, int index) const {
    return work.GetTempo(index)->GetTick();
}

QString TempoAreaOp::MarkLabel(const Work& work, int index) const {
    return QString::number(work.GetTempo(index)->GetBpm(), 'f', 1);
}

int TempoAreaOp::KeyToTick(const Work& work, int key) const {
    Q_UNUSED(work);
    return key;
}

int TempoAreaOp::KeyAtTick(const Work& work, int tick) const {
    Q_UNUSED(work);
    return tick;
}

int TempoAreaOp::SnapKey(const Work& work, int tick) const {
    Q_UNUSED(work);
    return x_axis->SnapTick(tick);
}

int TempoAreaOp::LastKey() const {
    return WorkLimits::kMaxTick;
}

void TempoAreaOp::MoveMark(Work& work, int index, int key) const {
    work.GetTempo(index)->SetTick(key);
    // A moved mark may pass its neighbours. After the sort `index` may name another mark, so it
    // must not be used again for this one.
    work.SortTempos();
}

bool TempoAreaOp::AddMark(Work& work, int key) const {
    // The settings are read at each add, so a changed default tempo applies from the next mark on.
    return work.AddTempo(key, static_cast<float>(NewWorkPreferences::Read(ModelProvider::GetInstance()).bpm));
}

bool TempoAreaOp::RemoveMark(Work& work, int index) const {
    return work.RemoveTempo(index);
}

std::function<void(bool)> TempoAreaOp::NewCommand(QUndoCommand* parent) const {
    auto* command = new SongTempoEditCommand(parent);
    // The closure holds a plain pointer to a command its parent deletes, so it must not be called
    // once the parent is gone.
    return [command](bool before_edit) { command->Snapshot(before_edit); };
}

}  // namespace vynoa
