#pragma once
// The track view asks for a tempo, a time signature and a transposition
// through replaceable functions of its state (TrackState::seams), since the
// dialogs live here, above it. This makes the three run the editor's dialogs:
// each built without a parent and run with exec(); the answer is what the
// dialog hands back on confirming (the getters, read when it is accepted,
// or the transposition it reports), nothing when it is cancelled. The editor
// calls it on the track view it hosts. UI thread.

namespace vynoa {

class TrackState;

void InstallTrackNumberDialogs(TrackState* state);

}  // namespace vynoa
