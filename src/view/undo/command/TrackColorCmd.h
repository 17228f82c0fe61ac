#pragma once
// A track's colour ("#RRGGBB"): its head's bar and its patterns show it.

#include <QString>

#include "view/undo/command/TrackFieldCmd.h"

namespace vynoa {


class TrackColorCmd : public TrackFieldCmd<QString> {
public:
    TrackColorCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    void SetOldColor(QString color) { SetOld(std::move(color)); }
    void SetNewColor(QString color) { SetNew(std::move(color)); }

protected:
    void Apply(const QString& color) override;
};

}  // namespace vynoa
