#pragma once

// The preferences a new work starts from: its first tempo, time signature
// and key. The preferences dialog writes them; new works, the tempo and
// time-signature dialogs and marks added on the song lanes read them. One
// group of the settings store, with the values used while a key is unset.

namespace vynoa {

struct NewWorkPreferences {
    static constexpr char kGroup[] = "preferences";
    static constexpr char kBpmKey[] = "preferences_bpm";
    static constexpr char kBeatXKey[] = "preferences_beat_x";
    static constexpr char kBeatYKey[] = "preferences_beat_y";
    static constexpr char kToneKey[] = "preferences_tone";

    static constexpr double kDefaultBpm = 120.0;
    static constexpr int kDefaultBeat = 4;
    static constexpr char kDefaultTone[] = "C大调";
};

}  // namespace vynoa
