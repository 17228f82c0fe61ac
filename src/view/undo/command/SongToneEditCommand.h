#pragma once
// An edit of the song's key list (see SongMarkEditCommand). Neither rendering
// nor playback is stopped.

#include "view/undo/command/SongMarkEditCommand.h"
#include "works/bean/Tone.h"

namespace vynoa {

class SongToneEditCommand : public SongMarkEditCommand<Tone> {
public:
    explicit SongToneEditCommand(QUndoCommand* parent = nullptr);

protected:
    int Count(const Work& work) const override;
    std::shared_ptr<Tone> At(const Work& work, int index) const override;
    QString ValueText(const Tone& mark) const override;
    void Replace(Work& work, const QList<std::shared_ptr<Tone>>& marks) const override;
};

}  // namespace vynoa
