#pragma once
// Height in pixels of the song-lane band above the track rows: 0 while the
// band is closed and `force` is false, otherwise the band's top margin and
// one lane height for each lane shown (tempo, time signature, key, as the
// lane settings say). The tracks top of the track view's y axis follows it.

namespace vynoa {

// Settings of the band, group "preferences".
inline constexpr char kControlAreaOpenKey[] = "preferences_control_area";
inline constexpr char kTempoLaneKey[] = "preferences_tempo_track";
inline constexpr char kBeatLaneKey[] = "preferences_beat_track";
inline constexpr char kToneLaneKey[] = "preferences_tone_track";

inline constexpr int kLaneHeight = 32;
inline constexpr int kLaneBandTopMargin = 2;

int ControlAreaHeight(bool force);

// Whether the lane whose setting is `key` (one of the three lane keys) is
// shown: read from the settings now, true when absent.
bool LaneShown(const char* key);

// Whether the band is open: read from the settings now, false when absent.
bool LaneBandOpen();

}  // namespace vynoa
