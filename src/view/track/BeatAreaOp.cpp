/*
 * Supplies the time-signature side of the mark lane: how its marks are counted, keyed by bar,
 * labelled, moved, added and removed, and how their value is edited. The preset menu and the
 * custom dialog both end in ModifyAndCommit, which runs the change through EditMarks of the base
 * class. Marks are addressed by index, so each entry point looks the mark up again.
 */
#include "view/track/BeatAreaOp.h"

#include <QPointer>
#include <optional>
#include <utility>

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "models/works/WorkServices.h"
#include "view/common/MenuSetBeat.h"
#include "view/common/NumberField.h"
#include "view/track/TrackState.h"
#include "view/undo/command/SongBeatEditCommand.h"
#include "works/bean/Beat.h"
#include "works/bean/Work.h"

namespace vynoa {

BeatAreaOp::BeatAreaOp(TrackState* state, QObject* scene)
    : MarkLaneOp(state, scene, {tr("相同位置已存在拍号"), tr("无法操作起始位置拍号"), tr("删除拍号")}) {
    connect(state, &TrackState::SnInsertBeat, this, &BeatAreaOp::EditOrAddAtPlayPosition);
}

void BeatAreaOp::ShowBeatMenu(int index, const QPoint& at) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Beat> mark = work ? work->GetBeat(index) : nullptr;
    if (!mark) {
        return;
    }
    auto* menu = new MenuSetBeat(nullptr, MarkLabel(*work, index));
    connect(menu, &MenuSetBeat::SelectBeat, this, [this, index](const QString& text) { SelectBeat(index, text); });
    bool custom = false;
    // Capturing the local by reference holds because RunMenu returns only once the menu is closed,
    // while this frame is still alive.
    connect(menu, &MenuSetBeat::StartCustom, menu, [&custom] { custom = true; });
    state->RunMenu(menu, at);
    // Once the menu is gone: the dialog is modal too.
    if (custom) {
        OpenTimeSignatureDialog(index);
    }
}

void BeatAreaOp::OpenTimeSignatureDialog(int index) {
    if (!state->seams.ask_time_signature) {
        return;
    }
    // An empty answer means no signature was given, and the mark stays as it is.
    if (const std::optional<std::pair<int, int>> signature = state->seams.ask_time_signature()) {
        ModifyAndCommit(index, signature->first, signature->second);
    }
}

void BeatAreaOp::SelectBeat(int index, const QString& text) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Beat> mark = work ? work->GetBeat(index) : nullptr;
    if (!mark) {
        return;
    }
    // The mark's present signature goes along as the second argument, next to the chosen text.
    const auto [numerator, denominator] = TakeTimeSignature(text, {mark->GetNumerator(), mark->GetDenominator()});
    ModifyAndCommit(index, numerator, denominator);
}

void BeatAreaOp::ModifyAndCommit(int index, int numerator, int denominator) {
    EditMarks([&](Work& work) { return work.ModifyBeat(index, numerator, denominator); });
}

int BeatAreaOp::MarkCount(const Work& work) const {
    return work.GetBeatCount();
}

int BeatAreaOp::MarkKey(const Work& work, int index) const {
    return work.GetBeat(index)->GetBar();
}

QString BeatAreaOp::MarkLabel(const Work& work, int index) const {
    const std::shared_ptr<Beat> mark = work.GetBeat(index);
    return QStringLiteral("%1/%2").arg(mark->GetNumerator()).arg(mark->GetDenominator());
}

void BeatAreaOp::MoveMark(Work& work, int index, int key) const {
    work.GetBeat(index)->SetBar(key);
    // Marks are found by index in bar order, so a changed bar needs a new sort; the mark may have
    // another index afterwards.
    work.SortBeats();
}

bool BeatAreaOp::AddMark(Work& work, int key) const {
    // Read at each add, so a changed preference applies to the next mark.
    const NewWorkPreferences preferences = NewWorkPreferences::Read(ModelProvider::GetInstance());
    return work.AddBeat(key, preferences.beat_x, preferences.beat_y);
}

bool BeatAreaOp::RemoveMark(Work& work, int index) const {
    return work.RemoveBeat(index);
}

std::function<void(bool)> BeatAreaOp::NewCommand(QUndoCommand* parent) const {
    auto* command = new SongBeatEditCommand(parent);
    // The command belongs to its parent, and the returned function holds only a plain pointer to
    // it. It must not be called after the parent is gone.
    return [command](bool before_edit) { command->Snapshot(before_edit); };
}

}  // namespace vynoa
