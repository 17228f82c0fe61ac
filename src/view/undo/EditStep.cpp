#include "view/undo/EditStep.h"

#include <QUndoCommand>

#include <utility>

#include "models/audio/AudioControl.h"
#include "models/module/UndoModuleService.h"
#include "models/works/WorkServices.h"
#include "view/common/VnToast.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/pattern/NoteUpkeep.h"

namespace vynoa {

namespace {

// The step's own command: its children run inside one upkeep scope, so
// each touched pattern's note order and statuses are refreshed once, after
// the last child.
//
// A step that would carry the open work past what a project file may hold
// (WorkLimits::Check: a work within the limits when the step was opened,
// past one after its redo) takes itself back at once, tells the user which
// limit, and marks itself obsolete: QUndoStack then deletes it instead of
// keeping it, so it never enters the history and the work is saved as it
// was. The work is judged when the step opens because many edits change the
// model before the push (the song mark commands snapshot it around the
// change); a work past a limit already is not locked: its steps go through.
class StepCommand : public QUndoCommand {
public:
    StepCommand(const QString& text, bool within_limits)
        : QUndoCommand(text), within_limits_(within_limits), refused_(std::make_shared<bool>(false)) {}

    void redo() override {
        RunChildren(true);
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!within_limits_ || !work) {
            return;
        }
        const WorkLimits::Breach breach = WorkLimits::Check(*work);
        if (breach == WorkLimits::Breach::kNone) {
            return;
        }
        RunChildren(false);
        setObsolete(true);
        *refused_ = true;
        VnToast::GetInstance()->ShowToast(VnToast::kNotice,
                                          QStringLiteral("无法完成此操作：") + WorkLimits::Text(breach));
    }
    void undo() override { RunChildren(false); }

    // Set once a redo was refused; outlives the command, which the stack
    // deletes then.
    std::shared_ptr<const bool> Refused() const { return refused_; }

private:
    void RunChildren(bool forward) {
        const NoteUpkeep::Scope scope;
        forward ? QUndoCommand::redo() : QUndoCommand::undo();
    }

    const bool within_limits_;
    std::shared_ptr<bool> refused_;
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

void EditStep::WhenOpen(QObject* context, std::function<void()> step) {
    if (GateOpen()) {
        step();
        return;
    }
    const std::weak_ptr<Work> opened = WorkServices::OpenWork();
    QObject::connect(
        AudioControl::GetInstance(), &AudioControl::PassFinished, context,
        [opened, step = std::move(step)] {
            const std::shared_ptr<Work> work = WorkServices::OpenWork();
            if (work && work == opened.lock()) {
                step();
            }
        },
        Qt::SingleShotConnection);
}

bool EditStep::WaitsForPass(const Pattern& pattern) {
    return pattern.IsDirty() && !GateOpen();
}

bool EditStep::Open() {
    if (command) {
        return true;
    }
    if (!GateOpen()) {
        return false;
    }
    return OpenUngated();
}

bool EditStep::OpenUngated() {
    if (command) {
        return true;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    command = new StepCommand(name, work && WorkLimits::Check(*work) == WorkLimits::Breach::kNone);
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
    const auto* step = dynamic_cast<const StepCommand*>(finished);
    const std::shared_ptr<const bool> refused = step ? step->Refused() : nullptr;
    push(finished);
    return !(refused && *refused);
}

}  // namespace vynoa
