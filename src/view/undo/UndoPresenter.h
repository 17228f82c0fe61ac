#pragma once
// Owner of the application's one undo stack. It carries out the requests of
// the undo hub (push, undo, redo, clear, mark clean) and relays the stack's
// notifications through the hub. After every change of the stack position
// it reads the two reset flags of the command just below the new position
// (the first child of a macro; a command that is not a VNUndoCmd counts as
// "interrupt rendering, keep playing") and pauses playback and/or interrupts
// the rendering pass in progress. Undo and redo requests are dropped while a
// rendering pass reads the model. UI thread only.

#include "view/undo/UndoContract.h"

class QUndoCommand;
class QUndoStack;

namespace vynoa {

class UndoPresenter : public UndoContract::PresenterInterface {
    Q_OBJECT
public:
    // The stack is created here as the presenter's child.
    explicit UndoPresenter(UndoContract::ViewInterface* view, QObject* parent = nullptr);
    ~UndoPresenter() override;

    void InitData() override {}
    void InitSn() override;

    QUndoStack* GetUndoStack() const override { return stack; }
    bool CanMoveStack() const override;

    // The two flags the reset handler reads for the command just below
    // `index` on `stack`; false when nothing is below (index 0).
    struct ResetFlags {
        bool need_reset_ai = false;
        bool need_reset_play = false;
    };
    static ResetFlags FlagsBelow(const QUndoStack& stack, int index);

private:
    void OnIndexChanged(int index);
    void OnPushCommand(QUndoCommand* command);

    UndoContract::ViewInterface* view;
    QUndoStack* stack;
};

}  // namespace vynoa
