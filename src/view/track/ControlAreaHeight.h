#pragma once
// Height in pixels of the song-lane band above the track rows: 0 while the
// band is closed and `force` is false, otherwise the band's top margin and
// one lane height for each lane shown (tempo, time signature, key, as the
// lane settings say). The tracks top of the track view's y axis follows it.

namespace vynoa {

// The song lanes, in the order they are stacked from the band's top.
enum SongLane : int { kTempoLane = 0, kBeatLane = 1, kToneLane = 2 };
inline constexpr int kLaneCount = 3;

// Settings of the band, group "preferences".
inline constexpr char kControlAreaOpenKey[] = "preferences_control_area";
inline constexpr char kTempoLaneKey[] = "preferences_tempo_track";
inline constexpr char kBeatLaneKey[] = "preferences_beat_track";
inline constexpr char kToneLaneKey[] = "preferences_tone_track";

inline constexpr int kLaneHeight = 32;
inline constexpr int kLaneBandTopMargin = 2;

int ControlAreaHeight(bool force);

// The setting of group "preferences" that shows `lane`.
const char* LaneKey(SongLane lane);

// Whether `lane` is shown: read from the settings now, true when absent.
bool LaneShown(SongLane lane);

// Whether the band is open: read from the settings now, false when absent.
bool LaneBandOpen();

}  // namespace vynoa
