#pragma once
// Signal hub of the one undo stack; anybody may emit. The undo presenter,
// which owns the stack, registers as the stack's owner while it lives,
// connects to the request signals (PushCommand, Undo, Redo, ClearUndoStack,
// SetClean, ResetClean) and relays the stack's own notifications through the others.
// A command pushed while no owner is registered is deleted unrun, with one
// warning; listeners of PushCommand that are not the owner (a logger, a
// test's spy) change nothing about that. Everything runs on the UI thread.

#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QUndoCommand>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class UndoModuleService : public QObject {
    Q_OBJECT
public:
    static UndoModuleService* GetInstance() { return ProcessSingleton<UndoModuleService>::Get(); }

    // `owner` takes the pushed commands from now on, until it releases the
    // stack or is destroyed.
    void SetStackOwner(QObject* new_owner) { owner = new_owner; }
    // Nothing unless `owner` is the registered owner.
    void ReleaseStackOwner(QObject* old_owner) {
        if (owner == old_owner) {
            owner = nullptr;
        }
    }
    bool HasStackOwner() const { return !owner.isNull(); }

signals:
    // Hands a new command to the stack, which takes ownership and runs its
    // redo at once. Commands never push themselves; their creators do.
    void PushCommand(QUndoCommand* command);
    // Undo one step (refused while a rendering pass reads the model).
    void Undo();
    void CanUndoChanged(bool can_undo);
    // Redo one step (refused like Undo).
    void Redo();
    void CanRedoChanged(bool can_redo);
    // The stack's index changed (0: nothing below, nothing to undo).
    void OccursChanged(int index);
    // Drops every command: a new work is shown, or the editor closes. The
    // emptied stack is clean.
    void ClearUndoStack();
    // The work was saved: the stack's present position becomes its clean
    // state.
    void SetClean();
    // The work's file holds none of the stack's positions (a save took a
    // state the stack has moved from since): the stack is not clean again
    // until the next SetClean.
    void ResetClean();
    // The stack reached (true) or left (false) its clean state; the work is
    // modified exactly while it is not clean, so an undo back past a save
    // counts as a change too.
    void CleanChanged(bool clean);

private:
    friend class ProcessSingleton<UndoModuleService>;
    UndoModuleService() {
        // Connected first, so it runs before the owner's slot: a push is a
        // hand-over of ownership, and with no owner to take it the command
        // would leak.
        connect(this, &UndoModuleService::PushCommand, this, [this](QUndoCommand* command) {
            if (command && owner.isNull()) {
                qWarning() << "undo stack: none is open, the command is dropped:" << command->text();
                delete command;
            }
        });
    }

    QPointer<QObject> owner;
};

}  // namespace vynoa
