#pragma once

// The preferences a new work starts from: its first tempo, time signature
// and key. The preferences dialog writes them; new works, the tempo and
// time-signature dialogs and marks added on the song lanes read them. One
// group of the settings store, with the values used while a key is unset.

#include <QString>

namespace vynoa {

class ModelProvider;

struct NewWorkPreferences {
    static constexpr char kGroup[] = "preferences";
    static constexpr char kBpmKey[] = "preferences_bpm";
    static constexpr char kBeatXKey[] = "preferences_beat_x";
    static constexpr char kBeatYKey[] = "preferences_beat_y";
    static constexpr char kToneKey[] = "preferences_tone";

    static constexpr double kDefaultBpm = 120.0;
    static constexpr int kDefaultBeat = 4;
    static constexpr char kDefaultTone[] = "C大调";

    double bpm = kDefaultBpm;
    int beat_x = kDefaultBeat;
    int beat_y = kDefaultBeat;
    QString tone = QString::fromUtf8(kDefaultTone);

    // The stored preferences, each value a work may not hold (WorkLimits: a
    // tempo outside 30..400 BPM or no number, a numerator outside 1..32, a
    // denominator other than 1, 2, 4, 8, 16) replaced by its default, so a
    // new work and a mark added on a lane always open again once saved. All
    // defaults without a settings store.
    static NewWorkPreferences Read(const ModelProvider* settings);
};

}  // namespace vynoa
