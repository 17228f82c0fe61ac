#pragma once
// A singing track's singer, copied into every pattern of the track. The
// engine's gain of the track includes the singer's loudness, so redo and
// undo send the volume again, and every pattern is marked changed so that
// rendering takes it with the other voice. Pauses playback and interrupts
// the rendering pass in progress. Made only for singing tracks.

#include <QString>

#include "view/undo/command/TrackFieldCmd.h"

namespace vynoa {


class TrackSingerCmd : public TrackFieldCmd<QString> {
public:
    TrackSingerCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    void SetOldSingerId(QString id) { SetOld(std::move(id)); }
    void SetNewSingerId(QString id) { SetNew(std::move(id)); }

protected:
    void Apply(const QString& singer_id) override;
};

}  // namespace vynoa
