#pragma once
// An edit of the work's first tempo as one undo step: what a test pushes to
// make the open work modified (and saved bytes that tell whether a save
// wrote it).
//
//     emit UndoModuleService::GetInstance()->PushCommand(new test::TempoEdit(work, 200.0f));

#include <QUndoCommand>

#include <memory>
#include <utility>

#include "works/bean/Tempo.h"
#include "works/bean/Work.h"

namespace vynoa::test {

class TempoEdit : public QUndoCommand {
public:
    TempoEdit(std::shared_ptr<Work> work, float bpm)
        : work_(std::move(work)), old_(work_->GetTempo(0)->GetBpm()), new_(bpm) {}
    void redo() override { work_->GetTempo(0)->SetBpm(new_); }
    void undo() override { work_->GetTempo(0)->SetBpm(old_); }

private:
    std::shared_ptr<Work> work_;
    float old_;
    float new_;
};

}  // namespace vynoa::test
