#pragma once
// What one work may hold. The project loader refuses a file past these
// limits, the saver writes no work past them, the editor refuses an edit,
// paste or import that would pass them, and values read from the settings
// are held to them: so every work the editor saves opens again. They also
// bound what a hostile file can make the loader allocate.

#include <QString>
#include <QtGlobal>

#include <utility>

namespace vynoa {

class Work;

class WorkLimits {
public:
    // Largest position or length in ticks (about 23 hours at 400 BPM): sums
    // of two such values never overflow an int.
    static constexpr int kMaxTick = 1 << 28;
    // Largest number of curve ticks over all singing patterns of one work.
    // Each singing pattern holds real_dur + 1 values in each of its three
    // curves, and its rendering results two more lists as long: at most
    // 20 bytes a tick, 640 MiB for the whole work, below what the largest
    // file (kMaxFileBytes) costs to read. Curves nobody edited share one
    // block (CurveContainer), so a file's few points cannot make more.
    static constexpr int kMaxCurveTicks = 1 << 25;
    // Largest singing pattern, in ticks: one pattern may hold all of them.
    static constexpr int kMaxPatternTicks = kMaxCurveTicks - 1;
    // Largest number of patterns (singing and audio) of one work. A pattern
    // in a file takes a few bytes, as an object far more: without this
    // bound a file of empty patterns would take gigabytes.
    static constexpr int kMaxPatterns = 100000;
    // Largest bar index of a time-signature or key mark. Each of those lists
    // holds at most one mark per bar (kMaxBar + 1).
    static constexpr int kMaxBar = 10000;
    // The numerator range of a time signature; the denominators are
    // BEAT_DENOMINATORS.
    static constexpr int kMinBeatNumerator = 1;
    static constexpr int kMaxBeatNumerator = 32;
    // Largest number of tempo marks.
    static constexpr int kMaxTempoMarks = 10000;
    // The tempo range, in BPM.
    static constexpr float kMinBpm = 30.0f;
    static constexpr float kMaxBpm = 400.0f;
    // Largest project file that is read at all, and written.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;

    // The limit a work passes.
    enum class Breach {
        kNone,
        kLength,         // a position or length past kMaxTick
        kCurveTicks,     // singing patterns longer than kMaxCurveTicks together
        kPatterns,       // more than kMaxPatterns patterns
        kTempoMarks,     // more than kMaxTempoMarks tempo marks
        kTempo,          // a tempo outside kMinBpm..kMaxBpm
        kMarkBar,        // a time-signature or key mark past kMaxBar
        kTimeSignature,  // a numerator or denominator a work may not hold
        kValue,          // a volume, pan, reverb level or transposition that is no finite number
    };

    static bool IsTick(qint64 tick) { return tick >= 0 && tick <= kMaxTick; }
    // NaN is no tempo.
    static bool IsBpm(double bpm) { return bpm >= kMinBpm && bpm <= kMaxBpm; }
    static bool IsMarkBar(qint64 bar) { return bar >= 0 && bar <= kMaxBar; }
    static bool IsBeatNumerator(int numerator) {
        return numerator >= kMinBeatNumerator && numerator <= kMaxBeatNumerator;
    }
    static bool IsBeatDenominator(int denominator);
    static bool IsTimeSignature(int numerator, int denominator) {
        return IsBeatNumerator(numerator) && IsBeatDenominator(denominator);
    }
    // A pattern's extent and audible window as a file holds them. The extent
    // may start before the song (a clip trimmed at its start and moved to
    // the song's start) as long as the window does not.
    static bool IsPatternGeometry(qint64 real_pos, qint64 real_dur, qint64 play_pos, qint64 play_dur);
    // The audible window (play_pos, play_dur) an audio clip opens with: one
    // that starts before its audio starts at the audio instead and keeps its
    // end, so the clip sounds as it did.
    static std::pair<qint64, qint64> OpenedAudioWindow(qint64 play_pos, qint64 play_dur);

    // The first limit the work's marks, tracks and patterns pass, kNone when
    // they pass none. Reads no note and no curve value, so it costs little
    // next to any edit: the editor runs it after each one.
    static Breach Check(const Work& work);
    // Check, then every note's position and length: what a save runs before
    // it writes. UI thread, or on a work no other thread changes.
    static Breach CheckWhole(const Work& work);

    // What the user is told of a breach (a short Chinese text that names
    // the limit); empty for kNone.
    static QString Text(Breach breach);
};

}  // namespace vynoa
