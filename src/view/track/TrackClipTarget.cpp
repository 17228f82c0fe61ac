/*
 * Connects the clipboard router to the track view's selection and undo steps. The constructor
 * fills two operation tables, one for tracks and one for patterns, and each router signal reaches
 * a table only when its focus value matches. Copies collect the selection and hand it to the
 * clipboard. Pastes and splits hand over this object instead, and the clipboard calls back through
 * the PatternClipView methods to create tracks, place patterns and set the selection. Selection
 * and commands stay in TrackState, which must outlive the calls made here.
 */
#include "view/track/TrackClipTarget.h"

#include <QGraphicsItem>

#include "models/works/WorkServices.h"
#include "view/common/VnToast.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/PatternTrack.h"
#include "works/bean/track/Track.h"

namespace vynoa {

// The parameter hides the member of the same name, so the lambdas below, which capture only
// `this`, write this->state.
TrackClipTarget::TrackClipTarget(TrackState* state) : state(state) {
    // Tracks are not split.
    track_operations.copy = [this] { return CopySelectedTracks(); };
    // The clone flag is dropped: tracks paste the same way with or without it.
    track_operations.paste = [this](bool) { PasteTracks(); };
    track_operations.remove = [this] { this->state->DeleteSelectedTracks(); };
    track_operations.select_all = [this] {
        this->state->ClearSelectedTrackIndexes();
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        for (int row = 0; work && row < work->GetTrackCount(); ++row) {
            this->state->AddSelectedTrackIndex(row);
        }
        // Sent once after all rows are in, so listeners see the finished selection. With no open
        // work the selection ends empty and the signal still goes out.
        emit this->state->SnSelectedTrackIndexChanged();
    };
    track_operations.deselect = [this] {
        this->state->ClearSelectedTrackIndexes();
        emit this->state->SnSelectedTrackIndexChanged();
    };

    pattern_operations.copy = [this] { return CopySelectedPatterns(); };
    pattern_operations.paste = [this](bool clone) { PastePatterns(clone); };
    pattern_operations.remove = [this] { DeleteSelectedPatterns(); };
    pattern_operations.split = [this] { return VNClipBoard::GetInstance()->SplitPatterns(this); };
    pattern_operations.split_refused = tr("操作失败，无经过时间轴分片");
    pattern_operations.select_all = [this] {
        for (QGraphicsItem* item : this->state->GetScene()->items()) {
            if (!item->isSelected()) {
                item->setSelected(true);
            }
        }
    };
    pattern_operations.deselect = [this] { this->state->GetScene()->clearSelection(); };

    // Each handler ignores the other focus values.
    auto* clipboard = VNClipBoard::GetInstance();
    connect(clipboard, &VNClipBoard::ExcuteOperate, this, &TrackClipTarget::OnTrackListOperate);
    connect(clipboard, &VNClipBoard::ExcuteOperate, this, &TrackClipTarget::OnPatternOperate);
}

TrackClipTarget::~TrackClipTarget() {
    // The probes ask this state; the clipboard outlives it.
    if (probes_installed) {
        auto* clipboard = VNClipBoard::GetInstance();
        clipboard->SetPatternSelectionFunc({});
        clipboard->SetTrackSelectionFunc({});
    }
}

void TrackClipTarget::InstallProbes() {
    auto* clipboard = VNClipBoard::GetInstance();
    clipboard->SetPatternSelectionFunc([this] {
        // The scene is fetched anew at each question; while there is none the answer is "nothing
        // selected".
        const TrackScene* scene = state->GetScene();
        return scene && !scene->selectedItems().isEmpty();
    });
    clipboard->SetTrackSelectionFunc([this] { return state->SelectedTrackCount() > 0; });
    probes_installed = true;
}

// ---- The router's operations ----

void TrackClipTarget::OnTrackListOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    if (focus == VNClipBoard::FocusType::TrackList) {
        track_operations.Carry(operate);
    }
}

void TrackClipTarget::OnPatternOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    // This scene check covers the whole pattern table: copy, delete, select all and deselect use
    // GetScene() without testing it again.
    if (focus == VNClipBoard::FocusType::TrackView && state->GetScene()) {
        pattern_operations.Carry(operate);
    }
}

bool TrackClipTarget::CopySelectedTracks() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    QList<std::shared_ptr<Track>> tracks;
    // A null work ends the loop before its first pass and leads to the false return. With rows 0
    // and 2 of three selected, the list holds track 0, then track 2.
    for (int row = 0; work && row < work->GetTrackCount(); ++row) {
        if (state->IsSelectedTrackIndex(row)) {
            tracks.append(work->GetTrack(row));
        }
    }
    if (tracks.isEmpty()) {
        return false;
    }
    VNClipBoard::GetInstance()->CopyTracks(tracks);
    return true;
}

bool TrackClipTarget::CopySelectedPatterns() {
    QList<std::shared_ptr<Pattern>> patterns;
    for (QGraphicsItem* item : state->GetScene()->items(Qt::DescendingOrder)) {
        if (item->isSelected()) {
            // The cast has no runtime check, so each selectable item in this scene must be a
            // BasePatternItem. The same holds for the other casts in this class.
            patterns.append(static_cast<BasePatternItem*>(item)->GetPattern());
        }
    }
    if (patterns.isEmpty()) {
        return false;
    }
    VNClipBoard::GetInstance()->CopyPatterns(patterns);
    return true;
}

void TrackClipTarget::PastePatterns(bool clone) {
    // The clipboard does the paste through this object's PatternClipView side; a false result only
    // leads to the notice.
    if (!VNClipBoard::GetInstance()->PastePatterns(this, clone)) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("无法完成操作，类型不兼容或其他问题"));
    }
}

void TrackClipTarget::PasteTracks() {
    if (!VNClipBoard::GetInstance()->PasteTracks(this)) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("粘贴失败，超出最大轨道数量或类型不兼容"));
    }
}

// ---- PatternClipView ----

int TrackClipTarget::TrackLimit() const {
    return TrackState::kMaxTracks;
}

bool TrackClipTarget::IsTrackRowSelected(int row) const {
    return state->IsSelectedTrackIndex(row);
}

void TrackClipTarget::SelectTrackRows(const QList<int>& rows) {
    // The given rows replace the old selection, so an empty list clears it. Listeners are told
    // once, at the end.
    state->ClearSelectedTrackIndexes();
    for (int row : rows) {
        state->AddSelectedTrackIndex(row);
    }
    emit state->SnSelectedTrackIndexChanged();
}

std::shared_ptr<Track> TrackClipTarget::NewTrackUnder(int kind, QUndoCommand* parent, int row) {
    // Each kind other than kSing makes an audio track. The creating command goes under `parent`,
    // so it belongs to the caller's step.
    return kind == Track::kSing ? state->CreateNewSingTrack(QString(), parent, row)
                                : state->CreateNewAudioTrack(parent, row);
}

void TrackClipTarget::AddPatternUnder(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                                      QUndoCommand* parent) {
    // The command is not kept here because its parent owns it. SetRemove(false) makes it an
    // insertion; DeleteSelectedPatterns uses the same class with true.
    auto* command = new PatternChangedCmd(state, track, pattern, parent);
    command->SetRemove(false);
}

void TrackClipTarget::GrowSongTo(int end) {
    if (TrackScene* scene = state->GetScene()) {
        scene->ExpandWorksDurationWhenNeed(end);
    }
}

QList<PatternClipView::PlacedPattern> TrackClipTarget::SelectedPatterns() const {
    QList<PlacedPattern> placed;
    const TrackScene* scene = state->GetScene();
    if (!scene) {
        return placed;
    }
    // Qt returns selected items in no particular order, so callers must not read a track or time
    // order into the result.
    for (QGraphicsItem* graphics_item : scene->selectedItems()) {
        const auto* item = static_cast<BasePatternItem*>(graphics_item);
        placed.append({item->GetTrack(), item->GetPattern()});
    }
    return placed;
}

void TrackClipTarget::ClearPatternSelection() {
    if (TrackScene* scene = state->GetScene()) {
        scene->clearSelection();
    }
}

void TrackClipTarget::SelectPatterns(const QList<std::shared_ptr<Pattern>>& patterns) {
    TrackScene* scene = state->GetScene();
    if (!scene) {
        return;
    }
    // The new selection first, then the rest let go: the piano roll, which
    // follows the selection, never passes through an empty one.
    QList<QGraphicsItem*> chosen;
    for (const std::shared_ptr<Pattern>& pattern : patterns) {
        // Patterns without an item in the scene are passed over.
        if (BasePatternItem* item = state->GetPatternItem(pattern)) {
            item->setSelected(true);
            chosen.append(item);
        }
    }
    // selectedItems() returns a separate list, so deselecting inside the loop does not disturb it.
    // If A was selected and B is asked for, the selection goes from A to A and B, then to B.
    for (QGraphicsItem* item : scene->selectedItems()) {
        if (!chosen.contains(item)) {
            item->setSelected(false);
        }
    }
}

PatternClipView::EditWindow TrackClipTarget::BeginPatternEdit(const std::shared_ptr<Pattern>& pattern) {
    BasePatternItem* item = state->GetPatternItem(pattern);
    if (!item) {
        // Without an item the window comes from the pattern itself. The play position is an offset
        // from the real position: real 1920, play position 480 and duration 960 give the end 3360.
        return {pattern->GetRealPos(), pattern->GetPlayPos(), pattern->GetRealPos() + pattern->GetPlayPos() +
                                                                  pattern->GetPlayDur()};
    }
    // The temporary edit has to begin before the values are read, as the returned window is made
    // of the item's temporary values.
    item->BeginTempEdit();
    return {item->GetTempRealPos(), item->GetTempPlayPos(), item->GetTempEnd()};
}

void TrackClipTarget::SetPatternEditPlayDur(const std::shared_ptr<Pattern>& pattern, int play_dur) {
    if (BasePatternItem* item = state->GetPatternItem(pattern)) {
        // This changes the item's temporary duration, not the pattern's own.
        item->SetTempPlayDur(play_dur);
    }
}

void TrackClipTarget::AddTrackUnder(const std::shared_ptr<Track>& track, int row, QUndoCommand* parent) {
    state->AddTrackCommand(track, parent, row);
}

void TrackClipTarget::AddPatternEdits(bool set_text, QUndoCommand* parent) {
    state->AddPatternEdits(set_text, parent);
}

EditStep::Push TrackClipTarget::ClipStepPush() {
    return state->StepPush();
}

// ---- Deletion ----

void TrackClipTarget::DeleteSelectedPatterns() {
    // The step opens first because each command needs its parent. If it does not open, nothing is
    // removed.
    EditStep step(tr("删除分片"), state->StepPush());
    if (!step.Open()) {
        return;
    }
    for (QGraphicsItem* graphics_item : state->GetScene()->items(Qt::DescendingOrder)) {
        auto* item = static_cast<BasePatternItem*>(graphics_item);
        if (!item->isSelected()) {
            continue;
        }
        // One removal per pattern, all under the same parent, so a single undo brings the whole
        // selection back.
        auto* command = new PatternChangedCmd(state, item->GetTrack(), item->GetPattern(), step.Parent());
        command->SetRemove(true);
    }
    step.Commit();
}

}  // namespace vynoa
