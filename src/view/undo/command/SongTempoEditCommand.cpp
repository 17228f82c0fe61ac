/*
 * Supplies the tempo side of the song mark commands, with an extra engine step after each
 * replacement.
 */
#include "view/undo/command/SongTempoEditCommand.h"

#include "models/audio/AudioBridge.h"
#include "works/bean/Work.h"

namespace vynoa {

SongTempoEditCommand::SongTempoEditCommand(QUndoCommand* parent)
    : SongMarkEditCommand(parent, true, true, QStringLiteral("编辑速度"), QStringLiteral("编辑速度")) {}

int SongTempoEditCommand::Count(const Work& work) const {
    return work.GetTempoCount();
}

std::shared_ptr<Tempo> SongTempoEditCommand::At(const Work& work, int index) const {
    return work.GetTempo(index);
}

// Prints up to six significant digits without trailing zeros: 120 gives "120", 123.4567 gives
// "123.457".
QString SongTempoEditCommand::ValueText(const Tempo& mark) const {
    return QString::number(mark.GetBpm(), 'g', 6);
}

void SongTempoEditCommand::Replace(Work& work, const QList<std::shared_ptr<Tempo>>& marks) const {
    work.ClearTempos();
    work.AddTempos(marks);
    // Must follow AddTempos, as the bridge re-places patterns by the new tempo list.
    AudioBridge::GetInstance()->SyncTempoChange();
}

}  // namespace vynoa
