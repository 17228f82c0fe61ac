/*
 * Reorders the work's tracks by taking the track out of one row and inserting it at the other;
 * undo makes the same move with the rows swapped. The open work is looked up anew for each move,
 * and with no work or no track at the row nothing changes.
 */
#include "view/undo/command/TrackIndexCmd.h"

#include "models/works/WorkServices.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"

namespace vynoa {

TrackIndexCmd::TrackIndexCmd(PatternItemsView* view, QUndoCommand* parent)
    : VNUndoCmd(parent, true, true), view(view) {
    setText(QStringLiteral("修改歌手轨道位置"));
}

void TrackIndexCmd::redo() {
    QUndoCommand::redo();
    Move(from_index, to_index);
}

void TrackIndexCmd::undo() {
    QUndoCommand::undo();
    Move(to_index, from_index);
}

void TrackIndexCmd::Move(int from, int to) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    const std::shared_ptr<Track> track = work->TakeTrackAt(from);
    if (!track) {
        return;
    }
    // `to` counts rows after the track has been taken out. With A B C, moving 0 to 2 leaves B C
    // and then gives B C A; undo takes row 2 and inserts at 0.
    work->InsertTrack(to, track);
    if (view) {
        view->TrackMoved(from, to);
    }
}

}  // namespace vynoa
