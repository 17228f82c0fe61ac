/*
 * Adds a track to the open work or removes it, together with its pattern items, its track head and
 * its place in the engine. The command holds the track, so undoing a removal inserts the same
 * object at its former row. Without an open work or a track, neither direction does anything.
 */
#include "view/undo/command/TrackChangedCmd.h"

#include "models/audio/AudioBridge.h"
#include "models/works/WorkServices.h"
#include "view/undo/PatternItemsView.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"

namespace vynoa {


TrackChangedCmd::TrackChangedCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false), view(view), track(std::move(track)) {}

// The row serves both directions: it is where Add inserts the track and which head Remove takes
// away.
void TrackChangedCmd::SetRemove(bool remove_track, int row) {
    remove = remove_track;
    index = row;
    setText(remove ? QStringLiteral("删除轨道") : QStringLiteral("添加轨道"));
}

void TrackChangedCmd::redo() {
    QUndoCommand::redo();
    remove ? Remove() : Add();
}

void TrackChangedCmd::undo() {
    QUndoCommand::undo();
    remove ? Add() : Remove();
}

void TrackChangedCmd::Add() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !track) {
        return;
    }
    work->InsertTrack(index, track);
    view->SyncTrackItems(track, false);
    view->TrackHeadAdded(index, track);
    AudioBridge::GetInstance()->AddTrack(track, true);
}

void TrackChangedCmd::Remove() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !track) {
        return;
    }
    view->SyncTrackItems(track, true);
    view->TrackHeadRemoved(index, track);
    AudioBridge::GetInstance()->RemoveTrack(track);
    // The work gives up the track last, after the view and engine have dropped it.
    work->RemoveTrack(track);
}

}  // namespace vynoa
