/*
 * Stores a name in the track model and then has the track's head re-read it; with no track neither
 * step runs.
 */
#include "view/undo/command/TrackNameCmd.h"

#include "works/bean/track/Track.h"

namespace vynoa {


TrackNameCmd::TrackNameCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : TrackFieldCmd(view, std::move(track), parent, false, false) {
    setText(QStringLiteral("修改轨道名称"));
}

void TrackNameCmd::Apply(const QString& name) {
    if (!track) {
        return;
    }
    track->SetName(name);
    Refresh();
}

}  // namespace vynoa
