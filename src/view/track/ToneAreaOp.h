#pragma once
// The key lane: one segment per key mark, labelled with its key name
// ("C大调"). Marks stand at bars; a drag and an add move by whole bars, an
// add takes the settings' key. The value editor is the key menu
// (MenuSetTone). UI thread only.

#include "view/track/MarkLaneOp.h"

namespace vynoa {

class ToneAreaOp : public MarkLaneOp {
    Q_OBJECT
public:
    ToneAreaOp(TrackState* state, QObject* scene);

    // The key menu for the mark at `index`, at `at` (global); a chosen key
    // is one step.
    void ShowKeyMenu(int index, const QPoint& at);

protected:
    int MarkCount(const Work& work) const override;
    int MarkKey(const Work& work, int index) const override;
    QString MarkLabel(const Work& work, int index) const override;
    void MoveMark(Work& work, int index, int key) const override;
    bool AddMark(Work& work, int key) const override;
    bool RemoveMark(Work& work, int index) const override;
    void OpenValueEditor(int index, const QPoint& at) override { ShowKeyMenu(index, at); }
    std::function<void(bool before_edit)> NewCommand(QUndoCommand* parent) const override;
};

}  // namespace vynoa
