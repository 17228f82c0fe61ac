#include "view/undo/command/SongTempoEditCommand.h"

#include <QStringList>

#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"

namespace vynoa {

SongTempoEditCommand::SongTempoEditCommand(QUndoCommand* parent) : VNUndoCmd(parent, true, true) {
    setText(QStringLiteral("编辑速度"));
}

void SongTempoEditCommand::Snapshot(bool before) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    QList<std::shared_ptr<Tempo>>& marks = before ? before_marks : after_marks;
    QStringList values;
    for (int i = 0; work && i < work->GetTempoCount(); ++i) {
        const std::shared_ptr<Tempo> tempo = work->GetTempo(i);
        marks.append(std::make_shared<Tempo>(tempo->GetTick(), tempo->GetBpm()));
        if (!before) {
            values << QString::number(tempo->GetBpm(), 'g', 6);
        }
    }
    setText(QStringLiteral("编辑速度(%1)").arg(values.join(QLatin1Char(','))));
}

void SongTempoEditCommand::redo() {
    QUndoCommand::redo();
    Apply(after_marks);
}

void SongTempoEditCommand::undo() {
    QUndoCommand::undo();
    Apply(before_marks);
}

void SongTempoEditCommand::Apply(const QList<std::shared_ptr<Tempo>>& marks) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    // Fresh objects each time: the work may edit the marks it holds.
    QList<std::shared_ptr<Tempo>> copies;
    copies.reserve(marks.size());
    for (const auto& mark : marks) {
        copies.append(std::make_shared<Tempo>(mark->GetTick(), mark->GetBpm()));
    }
    work->ClearTempos();
    work->AddTempos(copies);
    AudioBridge::GetInstance()->SyncTempoChange();
    AudioControl::GetInstance()->NotifyStateChanged();
}

}  // namespace vynoa
