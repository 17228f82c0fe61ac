/*
 * Stores a colour in the track model, then has the view repaint the patterns and re-read the
 * track's head; with no track it does nothing, with no view it changes the model alone.
 */
#include "view/undo/command/TrackColorCmd.h"

#include "works/bean/track/Track.h"

namespace vynoa {


TrackColorCmd::TrackColorCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : TrackFieldCmd(view, std::move(track), parent, false, false) {
    setText(QStringLiteral("设置轨道颜色"));
}

void TrackColorCmd::Apply(const QString& color) {
    if (!track) {
        return;
    }
    track->SetColor(color);
    if (view) {
        view->RepaintPatterns();
    }
    Refresh();
}

}  // namespace vynoa
