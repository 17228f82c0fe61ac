// Cost of the works model's hot paths on a large song: tick -> second of every
// note start, and resampling every singing pattern's curves for synthesis.
//
//   build-works/bench/works/bench_works_time_map

#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <benchmark/benchmark.h>

#include <glog/logging.h>

namespace {

// The two tracks-by-patterns constants and the notes per pattern fix the song's size; the
// benchmarks' arguments change only the number of tempo marks.
constexpr int kTracks = 16;
constexpr int kPatternsPerTrack = 10;
constexpr int kNotesPerPattern = 125;  // 16 * 10 * 125 = 20 000 notes
constexpr int kNoteTicks = 480;
// 125 notes of 480 ticks laid end to end fill a pattern exactly: 60,000 ticks.
constexpr int kPatternTicks = kNotesPerPattern * kNoteTicks;

// Builds the song once in its constructor and keeps flat lists of note starts and patterns beside
// it, so that the timed loops don't walk the tracks.
struct BigSong {
    std::shared_ptr<vynoa::Work> work = std::make_shared<vynoa::Work>();
    std::vector<int> note_starts;  // absolute ticks
    QList<std::shared_ptr<vynoa::SingPattern>> patterns;

    explicit BigSong(int tempo_marks) {
        const int song_ticks = kPatternsPerTrack * kPatternTicks;
        for (int i = 0; i < tempo_marks; ++i) {
            // Spreads the marks evenly over 600,000 ticks, with tempos cycling from 60 to 179:
            // 5,000 marks stand 120 ticks apart, a single mark stands at tick 0. More marks than
            // ticks would make the integer spacing 0 and put them all on tick 0.
            work->AddTempo(i * (song_ticks / tempo_marks), 60.0f + static_cast<float>(i % 120));
        }
        work->AddBeat(0, 4, 4);
        for (int t = 0; t < kTracks; ++t) {
            auto track = std::make_shared<vynoa::SingTrack>(QString(), QStringLiteral("singer"));
            work->AddTrack(track);
            for (int p = 0; p < kPatternsPerTrack; ++p) {
                auto pattern = std::make_shared<vynoa::SingPattern>(p * kPatternTicks, kPatternTicks);
                for (int n = 0; n < kNotesPerPattern; ++n) {
                    // Note positions count from the pattern's start, while note_starts holds the
                    // sum of both: note 2 of pattern 1 is added at 960 and listed at 60,960.
                    pattern->AddNote(std::make_shared<vynoa::Note>(n * kNoteTicks, kNoteTicks, 48 + n % 24));
                    note_starts.push_back(p * kPatternTicks + n * kNoteTicks);
                }
                auto& pitch = pattern->GetCurveList(0);
                // Sets every third value of the curve through the reference; the values between
                // keep what the pattern was made with.
                for (int i = 0; i < pitch.size(); i += 3) {
                    pitch[i] = 60.0f;
                }
                track->AddPattern(pattern);
                patterns.append(pattern);
            }
        }
    }
};

void BM_NoteStartsToSeconds(benchmark::State& state) {
    // Built before the loop, so its cost stays out of the timings.
    const BigSong song(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0.0;
        for (int tick : song.note_starts) {
            sum += song.work->TickToTime(tick);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["notes"] = static_cast<double>(song.note_starts.size());
    // The rate counts the notes of each iteration, and inverting it gives time per note: an
    // iteration of 2 ms over 20,000 notes reads as 100 ns.
    state.counters["per_note"] = benchmark::Counter(static_cast<double>(song.note_starts.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoteStartsToSeconds)->Arg(1)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ResampleAllPatterns(benchmark::State& state) {
    const BigSong song(static_cast<int>(state.range(0)));
    const double step = 0.005;  // the synthesis frame grid
    double samples = 0.0;
    for (auto _ : state) {
        // Starts again in each iteration, because the counters below already multiply by the
        // iterations.
        samples = 0.0;
        for (const auto& pattern : song.patterns) {
            // The length is the difference of two absolute times, since the tempo can change
            // inside the pattern.
            const double seconds =
                song.work->TickToTime(pattern->GetRealPos() + pattern->GetRealDur()) -
                song.work->TickToTime(pattern->GetRealPos());
            auto curves = pattern->ResampleCurves(song.work, 0.0, seconds, step);
            samples += curves->Size();
            benchmark::DoNotOptimize(curves);
        }
    }
    state.counters["samples"] = samples;
    state.counters["per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
    // Divides by the song's 160 × 60,000 = 9,600,000 pattern ticks, a figure that doesn't depend
    // on the sampling step.
    state.counters["per_pattern_tick"] =
        benchmark::Counter(static_cast<double>(song.patterns.size()) * kPatternTicks,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResampleAllPatterns)->Arg(1)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Keep the model's per-call info lines out of the timings.
    FLAGS_minloglevel = 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
