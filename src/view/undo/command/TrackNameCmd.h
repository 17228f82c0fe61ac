#pragma once
// A track's name. Only the head shows it; the engine does not know names.

#include <QString>

#include "view/undo/command/TrackFieldCmd.h"

namespace vynoa {


class TrackNameCmd : public TrackFieldCmd<QString> {
public:
    TrackNameCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    void SetOldName(QString name) { SetOld(std::move(name)); }
    void SetNewName(QString name) { SetNew(std::move(name)); }

protected:
    void Apply(const QString& name) override;
};

}  // namespace vynoa
