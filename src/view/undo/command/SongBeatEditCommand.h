#pragma once
// An edit of the song's time-signature list (see SongMarkEditCommand).
// Neither rendering nor playback is stopped.

#include "view/undo/command/SongMarkEditCommand.h"
#include "works/bean/Beat.h"

namespace vynoa {

class SongBeatEditCommand : public SongMarkEditCommand<Beat> {
public:
    explicit SongBeatEditCommand(QUndoCommand* parent = nullptr);

protected:
    int Count(const Work& work) const override;
    std::shared_ptr<Beat> At(const Work& work, int index) const override;
    QString ValueText(const Beat& mark) const override;
    void Replace(Work& work, const QList<std::shared_ptr<Beat>>& marks) const override;
};

}  // namespace vynoa
