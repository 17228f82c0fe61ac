/*
 * Supplies MarkLaneOp with what is particular to key marks, which stand at bars. The integer `key`
 * in these overrides is therefore a bar number, while the QString key is the musical key's name.
 * Conversion and snapping are not overridden, so the base class's own rules apply to them. Value
 * edits start from a menu and run through EditMarks.
 */
#include "view/track/ToneAreaOp.h"

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "models/works/WorkServices.h"
#include "view/common/MenuSetTone.h"
#include "view/track/TrackState.h"
#include "view/undo/command/SongToneEditCommand.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"

namespace vynoa {

ToneAreaOp::ToneAreaOp(TrackState* state, QObject* scene)
    : MarkLaneOp(state, scene, {tr("相同位置已存在调号"), tr("无法操作起始位置调号"), tr("删除调号")}) {
    connect(state, &TrackState::SnInsertTone, this, &ToneAreaOp::EditOrAddAtPlayPosition);
}

void ToneAreaOp::ShowKeyMenu(int index, const QPoint& at) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // MarkLabel below dereferences the mark, so a closed work or an index without a mark has to
    // stop here.
    if (!work || !work->GetTone(index)) {
        return;
    }
    auto* menu = new MenuSetTone(nullptr, MarkLabel(*work, index));
    // The slot copies `index`, as it must not depend on this function's frame. The inner closure
    // borrows from the slot and has to run within EditMarks.
    connect(menu, &MenuSetTone::SetTone, this, [this, index](const QString& key) {
        EditMarks([&](Work& work) { return work.ModifyTone(index, key); });
    });
    state->RunMenu(menu, at);
}

int ToneAreaOp::MarkCount(const Work& work) const {
    return work.GetToneCount();
}

int ToneAreaOp::MarkKey(const Work& work, int index) const {
    return work.GetTone(index)->GetBar();
}

QString ToneAreaOp::MarkLabel(const Work& work, int index) const {
    return work.GetTone(index)->GetKey();
}

void ToneAreaOp::MoveMark(Work& work, int index, int key) const {
    work.GetTone(index)->SetBar(key);
    // The sort may give the mark another place, so `index` may name a different one afterwards.
    work.SortTones();
}

bool ToneAreaOp::AddMark(Work& work, int key) const {
    return work.AddTone(key, NewWorkPreferences::Read(ModelProvider::GetInstance()).tone);
}

bool ToneAreaOp::RemoveMark(Work& work, int index) const {
    return work.RemoveTone(index);
}

std::function<void(bool)> ToneAreaOp::NewCommand(QUndoCommand* parent) const {
    auto* command = new SongToneEditCommand(parent);
    // The parent command deletes `command`; the closure must not be called after that.
    return [command](bool before_edit) { command->Snapshot(before_edit); };
}

}  // namespace vynoa
