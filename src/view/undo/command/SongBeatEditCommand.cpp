/*
 * Supplies the time-signature side of the song mark commands: how to count, read, print and
 * replace beats. Snapshots and restoring live in the base template.
 */
#include "view/undo/command/SongBeatEditCommand.h"

#include "works/bean/Work.h"

namespace vynoa {

SongBeatEditCommand::SongBeatEditCommand(QUndoCommand* parent)
    : SongMarkEditCommand(parent, false, false, QStringLiteral("编辑节拍"), QStringLiteral("编辑拍号")) {}

int SongBeatEditCommand::Count(const Work& work) const {
    return work.GetBeatCount();
}

std::shared_ptr<Beat> SongBeatEditCommand::At(const Work& work, int index) const {
    return work.GetBeat(index);
}

QString SongBeatEditCommand::ValueText(const Beat& mark) const {
    return QString::number(mark.GetNumerator()) + QLatin1Char('/') + QString::number(mark.GetDenominator());
}

// The old beats go first, since the work refuses a second mark at an occupied position.
void SongBeatEditCommand::Replace(Work& work, const QList<std::shared_ptr<Beat>>& marks) const {
    work.ClearBeats();
    work.AddBeats(marks);
}

}  // namespace vynoa
