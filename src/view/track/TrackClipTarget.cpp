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

TrackClipTarget::TrackClipTarget(TrackState* state) : state(state) {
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
        const TrackScene* scene = state->GetScene();
        return scene && !scene->selectedItems().isEmpty();
    });
    clipboard->SetTrackSelectionFunc([this] { return state->SelectedTrackCount() > 0; });
    probes_installed = true;
}

// ---- The router's operations ----

void TrackClipTarget::OnTrackListOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    if (focus != VNClipBoard::FocusType::TrackList) {
        return;
    }
    switch (operate) {
        case VNClipBoard::OperateType::Cut:
            if (CopySelectedTracks()) {
                state->DeleteSelectedTracks();
            }
            break;
        case VNClipBoard::OperateType::Copy:
            CopySelectedTracks();
            break;
        case VNClipBoard::OperateType::Paste:
            PasteTracks();
            break;
        case VNClipBoard::OperateType::Clone:
            VNClipBoard::GetInstance()->CloneThroughContent([this] { return CopySelectedTracks(); },
                                                            [this] { PasteTracks(); });
            break;
        case VNClipBoard::OperateType::Delete:
            state->DeleteSelectedTracks();
            break;
        case VNClipBoard::OperateType::SelectAll: {
            state->ClearSelectedTrackIndexes();
            const std::shared_ptr<Work> work = WorkServices::OpenWork();
            for (int row = 0; work && row < work->GetTrackCount(); ++row) {
                state->AddSelectedTrackIndex(row);
            }
            emit state->SnSelectedTrackIndexChanged();
            break;
        }
        case VNClipBoard::OperateType::DeSelect:
            state->ClearSelectedTrackIndexes();
            emit state->SnSelectedTrackIndexChanged();
            break;
        default:
            // Tracks are not split.
            break;
    }
}

void TrackClipTarget::OnPatternOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    TrackScene* scene = state->GetScene();
    if (focus != VNClipBoard::FocusType::TrackView || !scene) {
        return;
    }
    switch (operate) {
        case VNClipBoard::OperateType::Cut:
            if (CopySelectedPatterns()) {
                DeleteSelectedPatterns();
            }
            break;
        case VNClipBoard::OperateType::Copy:
            CopySelectedPatterns();
            break;
        case VNClipBoard::OperateType::Paste:
            PastePatterns(false);
            break;
        case VNClipBoard::OperateType::Clone:
            VNClipBoard::GetInstance()->CloneThroughContent([this] { return CopySelectedPatterns(); },
                                                            [this] { PastePatterns(true); });
            break;
        case VNClipBoard::OperateType::Split:
            if (!VNClipBoard::GetInstance()->SplitPatterns(this)) {
                VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("操作失败，无经过时间轴分片"));
            }
            break;
        case VNClipBoard::OperateType::Delete:
            DeleteSelectedPatterns();
            break;
        case VNClipBoard::OperateType::SelectAll:
            for (QGraphicsItem* item : scene->items()) {
                if (!item->isSelected()) {
                    item->setSelected(true);
                }
            }
            break;
        case VNClipBoard::OperateType::DeSelect:
            scene->clearSelection();
            break;
    }
}

bool TrackClipTarget::CopySelectedTracks() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    QList<std::shared_ptr<Track>> tracks;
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
    state->ClearSelectedTrackIndexes();
    for (int row : rows) {
        state->AddSelectedTrackIndex(row);
    }
    emit state->SnSelectedTrackIndexChanged();
}

std::shared_ptr<Track> TrackClipTarget::NewTrackUnder(int kind, QUndoCommand* parent, int row) {
    return kind == Track::kSing ? state->CreateNewSingTrack(QString(), parent, row)
                                : state->CreateNewAudioTrack(parent, row);
}

void TrackClipTarget::AddPatternUnder(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                                      QUndoCommand* parent) {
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

PatternClipView::EditWindow TrackClipTarget::BeginPatternEdit(const std::shared_ptr<Pattern>& pattern) {
    BasePatternItem* item = state->GetPatternItem(pattern);
    if (!item) {
        return {pattern->GetRealPos(), pattern->GetPlayPos(), pattern->GetRealPos() + pattern->GetPlayPos() +
                                                                  pattern->GetPlayDur()};
    }
    item->BeginTempEdit();
    return {item->GetTempRealPos(), item->GetTempPlayPos(), item->GetTempEnd()};
}

void TrackClipTarget::SetPatternEditPlayDur(const std::shared_ptr<Pattern>& pattern, int play_dur) {
    if (BasePatternItem* item = state->GetPatternItem(pattern)) {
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
    EditStep step(tr("删除分片"), state->StepPush());
    if (!step.Open()) {
        return;
    }
    for (QGraphicsItem* graphics_item : state->GetScene()->items(Qt::DescendingOrder)) {
        auto* item = static_cast<BasePatternItem*>(graphics_item);
        if (!item->isSelected()) {
            continue;
        }
        auto* command = new PatternChangedCmd(state, item->GetTrack(), item->GetPattern(), step.Parent());
        command->SetRemove(true);
    }
    step.Commit();
}

}  // namespace vynoa
