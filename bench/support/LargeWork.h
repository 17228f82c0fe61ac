#pragma once
// The large song the project-file and works benchmarks share: 16 singing
// tracks of 5 patterns of 250 notes (20,000 notes), two tempos and, with
// curves, edited pitch runs on every other note and power and volume runs on
// every fourth.

#include <memory>

namespace vynoa {
class SingPattern;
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

}  // namespace vynoa::bench
