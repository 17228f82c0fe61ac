#pragma once
// The track view as the clipboard's target: carries out the operations the
// router (VNClipBoard) hands the header list (focus TrackList: cut, copy,
// paste, clone, delete, select all and deselect of tracks) and the track
// view (focus TrackView: the same of patterns, and split), installs the two
// selection probes the router's gates ask, and is the PatternClipView the
// clipboard pastes and splits through. The selection and the commands are
// the state's.
//
// One per track state, made and owned by it. UI thread only.

#include <QObject>

#include "view/undo/ClipOperations.h"
#include "view/undo/PatternClipView.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa {

class TrackState;

class TrackClipTarget : public QObject, public PatternClipView {
    Q_OBJECT
public:
    explicit TrackClipTarget(TrackState* state);
    // The probes are taken back from the clipboard, which outlives this.
    ~TrackClipTarget() override;

    // The selection probes go to the clipboard (the scene is registered).
    void InstallProbes();

    // ---- PatternClipView ----
    int TrackLimit() const override;
    bool IsTrackRowSelected(int row) const override;
    void SelectTrackRows(const QList<int>& rows) override;
    std::shared_ptr<Track> NewTrackUnder(int kind, QUndoCommand* parent, int row) override;
    void AddPatternUnder(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                         QUndoCommand* parent) override;
    void AddTrackUnder(const std::shared_ptr<Track>& track, int row, QUndoCommand* parent) override;
    void GrowSongTo(int end) override;
    QList<PlacedPattern> SelectedPatterns() const override;
    void ClearPatternSelection() override;
    void SelectPatterns(const QList<std::shared_ptr<Pattern>>& patterns) override;
    EditWindow BeginPatternEdit(const std::shared_ptr<Pattern>& pattern) override;
    void SetPatternEditPlayDur(const std::shared_ptr<Pattern>& pattern, int play_dur) override;
    void AddPatternEdits(bool set_text, QUndoCommand* parent) override;
    EditStep::Push ClipStepPush() override;

private:
    void OnTrackListOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate);
    void OnPatternOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate);
    // The tracks at selected rows, in row order, copied; false when none.
    bool CopySelectedTracks();
    // The patterns of the selected items, in descending stacking order,
    // copied; false when none.
    bool CopySelectedPatterns();
    // The clipboard's pattern paste (or clone), its refusal shown.
    void PastePatterns(bool clone);
    void PasteTracks();
    // One step "删除分片" removing every selected pattern.
    void DeleteSelectedPatterns();

    TrackState* const state;
    // The operations of the header list's tracks and of the view's patterns.
    ClipOperations track_operations;
    ClipOperations pattern_operations;
    bool probes_installed = false;
};

}  // namespace vynoa
