#pragma once
// The large song the project-file and works benchmarks share: 16 singing
// tracks of 5 patterns of 250 notes (20,000 notes), two tempos and, with
// curves, edited pitch runs on every other note and power and volume runs on
// every fourth.

#include <memory>

namespace vynoa {
class SingPattern;
class SingTrack;
class Work;
}

namespace vynoa::bench {

constexpr int kLargeWorkTracks = 16;
constexpr int kLargeWorkPatternsPerTrack = 5;
constexpr int kLargeWorkNotesPerPattern = 250;
constexpr int kLargeWorkNotes = kLargeWorkTracks * kLargeWorkPatternsPerTrack * kLargeWorkNotesPerPattern;

std::shared_ptr<Work> MakeLargeWork(bool with_curves = true);

// `notes` notes "啦" of `length` ticks, `step` ticks apart from tick 0, keys
// climbing through one octave from 60: the piano-roll benchmarks' pattern.
void AddSteppedNotes(SingPattern& pattern, int notes, int step, int length);

// The piano-roll benchmarks' song: 120 BPM in 4/4, the snap at 1/16, one
// singing track whose one pattern (from tick 0, `ticks` long, as the song)
// holds those stepped notes.
struct SteppedSong {
    SteppedSong(int notes, int step, int length, int ticks);
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
};

}  // namespace vynoa::bench
