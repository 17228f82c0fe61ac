#pragma once
// The time-signature lane: one segment per time signature, labelled
// "numerator/denominator". Marks stand at bars; a drag and an add move by
// whole bars, an add takes the settings' signature. The value editor is
// the preset menu (MenuSetBeat); its custom entry asks the signature
// through TrackState::seams.ask_time_signature. UI thread only.

#include "view/track/MarkLaneOp.h"

namespace vynoa {

class BeatAreaOp : public MarkLaneOp {
    Q_OBJECT
public:
    BeatAreaOp(TrackState* state, QObject* scene);

    // The preset menu for the mark at `index`, at `at` (global).
    void ShowBeatMenu(int index, const QPoint& at);
    // Asks a signature and gives it to the mark at `index`, one step.
    void OpenTimeSignatureDialog(int index);
    // Gives the mark at `index` the signature of a preset's text
    // ("numerator/denominator") as TakeTimeSignature takes it (the numerator
    // clamped to 1..32, an unsupported denominator replaced by 4, each told);
    // one step.
    void SelectBeat(int index, const QString& text);

protected:
    int MarkCount(const Work& work) const override;
    int MarkKey(const Work& work, int index) const override;
    QString MarkLabel(const Work& work, int index) const override;
    void MoveMark(Work& work, int index, int key) const override;
    bool AddMark(Work& work, int key) const override;
    bool RemoveMark(Work& work, int index) const override;
    void OpenValueEditor(int index, const QPoint& at) override { ShowBeatMenu(index, at); }
    std::function<void(bool before_edit)> NewCommand(QUndoCommand* parent) const override;

private:
    void ModifyAndCommit(int index, int numerator, int denominator);
};

}  // namespace vynoa
