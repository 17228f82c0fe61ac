/*
 * Supplies the key-signature side of the song mark commands; the history text shows each mark's
 * key as it is stored.
 */
#include "view/undo/command/SongToneEditCommand.h"

#include "works/bean/Work.h"

namespace vynoa {

SongToneEditCommand::SongToneEditCommand(QUndoCommand* parent)
    : SongMarkEditCommand(parent, false, false, QStringLiteral("编辑调号"), QStringLiteral("编辑调号")) {}

int SongToneEditCommand::Count(const Work& work) const {
    return work.GetToneCount();
}

std::shared_ptr<Tone> SongToneEditCommand::At(const Work& work, int index) const {
    return work.GetTone(index);
}

QString SongToneEditCommand::ValueText(const Tone& mark) const {
    return mark.GetKey();
}

// Clearing first keeps old keys from blocking new ones at the same positions.
void SongToneEditCommand::Replace(Work& work, const QList<std::shared_ptr<Tone>>& marks) const {
    work.ClearTones();
    work.AddTones(marks);
}

}  // namespace vynoa
