#include "view/undo/UndoPresenter.h"

#include <QDebug>
#include <QUndoStack>

#include "models/audio/AudioControl.h"
#include "models/module/UndoModuleService.h"
#include "view/undo/EditStep.h"
#include "view/undo/VNUndoCmd.h"

namespace vynoa {

UndoPresenter::UndoPresenter(UndoContract::ViewInterface* view, QObject* parent)
    : UndoContract::PresenterInterface(parent), view(view), stack(new QUndoStack(this)) {}

// The stack goes with the presenter: its commands are deleted quietly here,
// so the hub's listeners hear nothing from a stack that is going away.
UndoPresenter::~UndoPresenter() {
    UndoModuleService::GetInstance()->ReleaseStackOwner(this);
    stack->blockSignals(true);
    stack->clear();
}

void UndoPresenter::InitSn() {
    UndoModuleService* hub = UndoModuleService::GetInstance();
    connect(stack, &QUndoStack::canRedoChanged, hub, &UndoModuleService::CanRedoChanged);
    connect(stack, &QUndoStack::canUndoChanged, hub, &UndoModuleService::CanUndoChanged);
    connect(stack, &QUndoStack::indexChanged, hub, &UndoModuleService::OccursChanged);
    connect(stack, &QUndoStack::indexChanged, this, &UndoPresenter::OnIndexChanged);
    connect(hub, &UndoModuleService::Undo, this, [this] {
        if (CanMoveStack()) {
            stack->undo();
        }
    });
    connect(hub, &UndoModuleService::Redo, this, [this] {
        if (CanMoveStack()) {
            stack->redo();
        }
    });
    connect(hub, &UndoModuleService::PushCommand, this, &UndoPresenter::OnPushCommand);
    // From here on the pushed commands are this stack's.
    hub->SetStackOwner(this);
    connect(hub, &UndoModuleService::ClearUndoStack, stack, &QUndoStack::clear);
    // QUndoStack::clear makes the empty stack clean by itself.
    connect(stack, &QUndoStack::cleanChanged, hub, &UndoModuleService::CleanChanged);
    connect(hub, &UndoModuleService::SetClean, stack, &QUndoStack::setClean);
    connect(hub, &UndoModuleService::ResetClean, stack, &QUndoStack::resetClean);
}

bool UndoPresenter::CanMoveStack() const {
    return EditStep::GateOpen();
}

void UndoPresenter::OnPushCommand(QUndoCommand* command) {
    if (!command) {
        qWarning() << "undo stack: a null command was pushed";
        return;
    }
    stack->push(command);
}

UndoPresenter::ResetFlags UndoPresenter::FlagsBelow(const QUndoStack& stack, int index) {
    ResetFlags flags;
    if (index <= 0) {
        return flags;
    }
    const QUndoCommand* below = stack.command(index - 1);
    if (!below) {
        return flags;
    }
    const QUndoCommand* taken = below->childCount() > 0 ? below->child(0) : below;
    if (const auto* command = dynamic_cast<const VNUndoCmd*>(taken)) {
        flags.need_reset_ai = command->NeedResetAi();
        flags.need_reset_play = command->NeedResetPlay();
    } else {
        // A plain macro or command: the model may have changed under a pass
        // in any way, but the sound heard so far is still the song's.
        flags.need_reset_ai = true;
        flags.need_reset_play = false;
    }
    return flags;
}

void UndoPresenter::OnIndexChanged(int index) {
    if (index <= 0 || !stack->command(index - 1)) {
        return;
    }
    const ResetFlags flags = FlagsBelow(*stack, index);
    qDebug() << "undo stack need reset ai:" << flags.need_reset_ai << "need reset play:" << flags.need_reset_play
             << "text:" << stack->command(index - 1)->text();
    AudioControl* control = AudioControl::GetInstance();
    if (flags.need_reset_play) {
        emit control->ForcePause();
    }
    if (flags.need_reset_ai) {
        control->InterruptRendering();
    }
}

}  // namespace vynoa
