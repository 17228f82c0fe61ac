#pragma once
// Height in pixels of the song-lane band above the track rows: 0 while the
// band is closed and `force` is false, otherwise 2 + 32 for each lane shown
// (tempo, time signature, key, as the lane settings say).
//
// The lanes are not built yet: the band stays closed, so the track rows
// begin at the top of the scene.

namespace vynoa {

int ControlAreaHeight(bool force);

}  // namespace vynoa
