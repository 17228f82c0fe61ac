#pragma once
// An edit of the song's tempo list (see SongMarkEditCommand). The work
// recomputes every start time; the audio bridge then marks the singing
// patterns for rendering and re-places them, and gives the audio patterns new
// ticks for their unchanged place in seconds. It stops playback and the
// rendering pass: every singing pattern moves in seconds.

#include "view/undo/command/SongMarkEditCommand.h"
#include "works/bean/Tempo.h"

namespace vynoa {

class SongTempoEditCommand : public SongMarkEditCommand<Tempo> {
public:
    explicit SongTempoEditCommand(QUndoCommand* parent = nullptr);

protected:
    int Count(const Work& work) const override;
    std::shared_ptr<Tempo> At(const Work& work, int index) const override;
    QString ValueText(const Tempo& mark) const override;
    void Replace(Work& work, const QList<std::shared_ptr<Tempo>>& marks) const override;
};

}  // namespace vynoa
