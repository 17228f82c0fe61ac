// The rendering request that ends every curve stroke while playback is
// stopped (AudioControl::RequestParameterPass), in songs of 1,000, 20,000 and
// 100,000 notes: after a curve edit, after a note edit, and after a tempo
// edit, which walks every note as each request did before (the breaths were
// recounted for the whole song whatever the edit). Two shapes of song: one
// long pattern, as the curve stroke benchmark draws in, and patterns of 250
// notes. Only the request is timed, not the edit before it.
//
//   build/bench/models/bench_parameter_request [--benchmark_repetitions=3]

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "LargeWork.h"
#include "RatioReporter.h"
#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kSizes[] = {1000, 20000, 100000};
constexpr int kShortPatternNotes = 250;
// Half a second between notes at 120 BPM: every note gets a breath.
constexpr int kNoteTicks = 480;
constexpr int kNoteStep = 2 * kNoteTicks;
constexpr int kStrokeTicks = 400;  // the curve a stroke writes
constexpr float kBpm = 120.0f;
constexpr float kOtherBpm = 121.0f;

enum class Edit { kCurve, kNote, kTempo };
enum class Shape { kOnePattern, kShortPatterns };

const char* EditName(Edit edit) {
    switch (edit) {
        case Edit::kCurve:
            return "after_curve_edit";
        case Edit::kNote:
            return "after_note_edit";
        case Edit::kTempo:
            return "after_tempo_edit(old_walk)";
    }
    return "";
}

const char* ShapeName(Shape shape) {
    return shape == Shape::kOnePattern ? "one_pattern" : "patterns_of_250";
}

// `notes` checked notes on one singing track, in one pattern or in patterns
// of kShortPatternNotes, their breaths counted once.
struct Song {
    Song(int notes, Shape shape) {
        work->AddTempo(0, kBpm);
        work->AddBeat(0, 4, 4);
        auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QStringLiteral("singer"));
        work->AddTrack(track);
        const int per_pattern = shape == Shape::kOnePattern ? notes : kShortPatternNotes;
        for (int first = 0; first < notes; first += per_pattern) {
            const int ticks = per_pattern * kNoteStep;
            auto pattern = std::make_shared<SingPattern>(first * kNoteStep, ticks);
            bench::AddSteppedNotes(*pattern, per_pattern, kNoteStep, kNoteTicks);
            track->AddPattern(pattern);
            work->CheckPatternNotes(pattern);
            patterns.push_back(pattern);
        }
        work->SetDuration(notes * kNoteStep);
        work->ResetComputedSpLens();
    }

    // The pattern in the middle of the song, where the edits are made.
    const std::shared_ptr<SingPattern>& Middle() const { return patterns[patterns.size() / 2]; }

    std::shared_ptr<Work> work = std::make_shared<Work>();
    std::vector<std::shared_ptr<SingPattern>> patterns;
};

void Apply(Edit edit, const Song& song, int round) {
    const auto& pattern = song.Middle();
    switch (edit) {
        case Edit::kCurve: {
            const float value = 60.0f + static_cast<float>(round % 7);
            pattern->SetCurveValues(kCurvePitch, pattern->GetRealDur() / 2, QList<float>(kStrokeTicks, value));
            break;
        }
        case Edit::kNote: {
            // One tick later and back: the order and the check stay.
            const auto& note = pattern->GetNote(pattern->GetNoteCount() / 2);
            note->SetStart(note->GetStart() + (round % 2 == 0 ? 1 : -1));
            break;
        }
        case Edit::kTempo:
            song.work->ModifyTempo(0, round % 2 == 0 ? kOtherBpm : kBpm);
            break;
    }
}

void BM_Request(benchmark::State& state, Edit edit, Shape shape, int notes) {
    const Song song(notes, shape);
    WorkServices::Scoped services(WorkServices::WithOpenWork(song.work));
    AudioControl* control = AudioControl::GetInstance();
    int round = 0;
    for (auto _ : state) {
        Apply(edit, song, round++);
        const auto start = std::chrono::steady_clock::now();
        control->RequestParameterPass();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Nothing answers the requests here; what the gate would do after a
    // reply is not measured.
    QCoreApplication::processEvents();
}

std::string RunName(Edit edit, Shape shape, int notes) {
    return std::string("ParameterRequest/") + EditName(edit) + "/" + ShapeName(shape) + "/" + std::to_string(notes);
}

std::string Reported(Edit edit, Shape shape, int notes) {
    return RunName(edit, shape, notes) + "/manual_time";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (Shape shape : {Shape::kOnePattern, Shape::kShortPatterns}) {
        for (int notes : kSizes) {
            for (Edit edit : {Edit::kCurve, Edit::kNote, Edit::kTempo}) {
                benchmark::RegisterBenchmark(RunName(edit, shape, notes).c_str(), BM_Request, edit, shape, notes)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [&reporter](const std::string& label, const std::string& ours, const std::string& other) {
        const double a = reporter.Seconds(ours);
        const double b = reporter.Seconds(other);
        if (a >= 0.0 && b > 0.0) {
            std::printf("%s: %.2f us vs %.2f us, ratio %.3f\n", label.c_str(), a * 1e6, b * 1e6, a / b);
        }
    };
    std::printf("\nThe request after a curve edit beside the walk of every note each request made before:\n");
    for (Shape shape : {Shape::kOnePattern, Shape::kShortPatterns}) {
        for (int notes : kSizes) {
            print(RunName(Edit::kCurve, shape, notes) + " / old walk", Reported(Edit::kCurve, shape, notes),
                  Reported(Edit::kTempo, shape, notes));
        }
    }
    std::printf("\nGrowth with the song (100,000 notes / 1,000 notes):\n");
    for (Shape shape : {Shape::kOnePattern, Shape::kShortPatterns}) {
        for (Edit edit : {Edit::kCurve, Edit::kNote, Edit::kTempo}) {
            print(std::string(EditName(edit)) + ", " + ShapeName(shape), Reported(edit, shape, kSizes[2]),
                  Reported(edit, shape, kSizes[0]));
        }
    }
    benchmark::Shutdown();
    return 0;
}
