#include "view/undo/command/TrackChangedCmd.h"

#include "models/audio/AudioBridge.h"
#include "models/works/WorkServices.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"

namespace vynoa {

TrackChangedCmd::TrackChangedCmd(TrackState* state, std::shared_ptr<Track> track, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false), state(state), track(std::move(track)) {}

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
    state->SyncTrackToScene(track, false);
    emit state->AddSingerToList(index, track);
    AudioBridge::GetInstance()->AddTrack(track, true);
}

void TrackChangedCmd::Remove() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !track) {
        return;
    }
    state->SyncTrackToScene(track, true);
    emit state->RemoveSingerToList(index, track);
    AudioBridge::GetInstance()->RemoveTrack(track);
    work->RemoveTrack(track);
}

}  // namespace vynoa
