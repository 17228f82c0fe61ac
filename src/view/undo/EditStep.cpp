#include "view/undo/EditStep.h"

#include <QUndoCommand>

#include <utility>

#include "models/audio/AudioControl.h"
#include "models/module/UndoModuleService.h"
#include "works/bean/pattern/NoteUpkeep.h"

namespace vynoa {

namespace {

// The step's own command: its children run inside one upkeep scope, so
// each touched pattern's note order and statuses are refreshed once, after
// the last child.
class StepCommand : public QUndoCommand {
public:
    explicit StepCommand(const QString& text) : QUndoCommand(text) {}
    void redo() override {
        const NoteUpkeep::Scope scope;
        QUndoCommand::redo();
    }
    void undo() override {
        const NoteUpkeep::Scope scope;
        QUndoCommand::undo();
    }
};

}  // namespace

EditStep::EditStep(QString name, Push push) : name(std::move(name)), push(std::move(push)) {
    if (!this->push) {
        this->push = HubPush();
    }
}

EditStep::~EditStep() {
    delete command;
}

bool EditStep::GateOpen() {
    return AudioControl::GetInstance()->IsPassFinished();
}

EditStep::Push EditStep::HubPush() {
    return [](QUndoCommand* pushed) { emit UndoModuleService::GetInstance()->PushCommand(pushed); };
}

bool EditStep::Open() {
    if (command) {
        return true;
    }
    if (!GateOpen()) {
        return false;
    }
    command = new StepCommand(name);
    return true;
}

void EditStep::Adopt(QUndoCommand* parent) {
    if (!command) {
        command = parent;
    }
}

int EditStep::ChildCount() const {
    return command ? command->childCount() : 0;
}

void EditStep::SetName(const QString& new_name) {
    name = new_name;
    if (command) {
        command->setText(name);
    }
}

bool EditStep::Commit() {
    QUndoCommand* finished = std::exchange(command, nullptr);
    if (!finished) {
        return false;
    }
    if (finished->childCount() == 0) {
        delete finished;
        return false;
    }
    push(finished);
    return true;
}

}  // namespace vynoa
