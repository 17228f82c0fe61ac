#pragma once
// The tempo lane: one segment per tempo mark, labelled with its BPM (one
// decimal). Marks stand at ticks; a drag snaps to the grid (not with Ctrl
// held, nor with the work's snap off) and an add takes the snapped play
// position and the settings' tempo (the header button edits the mark
// standing there instead). The value editor asks the tempo through
// TrackState::seams.ask_tempo. UI thread only.

#include "view/track/MarkLaneOp.h"

namespace vynoa {

class TempoAreaOp : public MarkLaneOp {
    Q_OBJECT
public:
    TempoAreaOp(TrackState* state, QObject* scene);

    // Asks a tempo and gives it to the mark at `index`, one step.
    void OpenBpmDialog(int index);

protected:
    int MarkCount(const Work& work) const override;
    int MarkKey(const Work& work, int index) const override;
    QString MarkLabel(const Work& work, int index) const override;
    int KeyToTick(const Work& work, int key) const override;
    int KeyAtTick(const Work& work, int tick) const override;
    int SnapKey(const Work& work, int tick) const override;
    int LastKey() const override;
    void MoveMark(Work& work, int index, int key) const override;
    bool AddMark(Work& work, int key) const override;
    bool RemoveMark(Work& work, int index) const override;
    void OpenValueEditor(int index, const QPoint& at) override {
        Q_UNUSED(at);
        OpenBpmDialog(index);
    }
    std::function<void(bool before_edit)> NewCommand(QUndoCommand* parent) const override;
};

}  // namespace vynoa
