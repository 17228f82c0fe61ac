// Every edit step reads the open work's marks, tracks and patterns against
// WorkLimits twice (when it opens and after its redo), and every save reads
// the notes as well. Check is timed beside a plain walk over the same
// marks, tracks and patterns (the anchor: each value Check reads summed,
// through the same getters), at 100, 1,000 and
// 10,000 patterns of 40 notes with 100 tempo marks; CheckWhole beside the
// save's own serialisation of the large project-file song (16 tracks,
// 20,000 notes). Goals: Check within 3x its walk at every size, CheckWhole
// at most a tenth of the serialisation. Prints the ratios after the table.

#include "LargeWork.h"
#include "RatioReporter.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kPatternsPerTrack = 10;
constexpr int kNotesPerPattern = 40;
// Short enough that 10,000 patterns stay within the work's curve ticks: a
// work past a limit would stop Check at the first pattern past it.
constexpr int kPatternTicks = 1920;
constexpr int kNoteTicks = kPatternTicks / kNotesPerPattern;
constexpr int kTempoMarks = 100;
constexpr int kSizes[] = {100, 1000, 10000};

// `patterns` singing patterns, ten to a track, and the tempo marks.
const std::shared_ptr<vynoa::Work>& WideWork(int patterns) {
    static std::map<int, std::shared_ptr<vynoa::Work>> works;
    auto& work = works[patterns];
    if (!work) {
        work = std::make_shared<vynoa::Work>();
        for (int i = 0; i < kTempoMarks; ++i) {
            work->AddTempo(i * 1920, 120.0f);
        }
        work->AddBeat(0, 4, 4);
        std::shared_ptr<vynoa::SingTrack> track;
        for (int i = 0; i < patterns; ++i) {
            if (i % kPatternsPerTrack == 0) {
                track = std::make_shared<vynoa::SingTrack>();
                work->AddTrack(track);
            }
            auto pattern = std::make_shared<vynoa::SingPattern>((i % kPatternsPerTrack) * kPatternTicks, kPatternTicks);
            vynoa::bench::AddSteppedNotes(*pattern, kNotesPerPattern, kNoteTicks, kNoteTicks);
            track->AddPattern(pattern);
        }
        if (vynoa::WorkLimits::Check(*work) != vynoa::WorkLimits::Breach::kNone) {
            std::fprintf(stderr, "the work of %d patterns passes a limit: Check would stop early\n", patterns);
            std::abort();
        }
    }
    return work;
}

void BM_Check(benchmark::State& state) {
    const auto& work = WideWork(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vynoa::WorkLimits::Check(*work));
    }
}

// The anchor: the same marks, tracks and patterns walked through the same
// getters, each value Check reads summed.
void BM_WalkPatterns(benchmark::State& state) {
    const auto& work = WideWork(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < work->GetTempoCount(); ++i) {
            const auto tempo = work->GetTempo(i);
            sum += tempo->GetTick() + tempo->GetBpm();
        }
        for (int i = 0; i < work->GetBeatCount(); ++i) {
            const auto beat = work->GetBeat(i);
            sum += beat->GetBar() + beat->GetNumerator() + beat->GetDenominator();
        }
        for (int i = 0; i < work->GetToneCount(); ++i) {
            sum += work->GetTone(i)->GetBar();
        }
        for (const auto& track : work->GetTracks()) {
            sum += track->GetVolume() + track->GetPan();
            for (const auto& pattern : std::static_pointer_cast<vynoa::PatternTrack>(track)->GetPatterns()) {
                sum += pattern->GetRealPos() + pattern->GetRealDur() + pattern->GetPlayPos() + pattern->GetPlayDur();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

const std::shared_ptr<vynoa::Work>& LargeWork() {
    static const std::shared_ptr<vynoa::Work> work = vynoa::bench::MakeLargeWork();
    return work;
}

// The song is built before the timing starts.
void BM_CheckWhole(benchmark::State& state) {
    const auto& work = LargeWork();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vynoa::WorkLimits::CheckWhole(*work));
    }
}

void BM_SerializeProject(benchmark::State& state) {
    const auto& work = LargeWork();
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.SerializeProject(work, QStringLiteral("/tmp/large.vynp3")));
    }
}

BENCHMARK(BM_Check)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkPatterns)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;
    benchmark::Initialize(&argc, argv);
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = true;
    for (int size : kSizes) {
        const std::string label = "Check / walk, " + std::to_string(size) + " patterns";
        const double ratio = reporter.PrintRatio(label.c_str(), "BM_Check/" + std::to_string(size),
                                                 "BM_WalkPatterns/" + std::to_string(size));
        met = met && ratio >= 0.0 && ratio <= 3.0;
    }
    const double whole = reporter.PrintRatio("CheckWhole / SerializeProject, 20,000 notes", "BM_CheckWhole",
                                             "BM_SerializeProject");
    met = met && whole >= 0.0 && whole <= 0.1;
    std::printf("goals (Check at most 3x its walk, CheckWhole at most 0.1 of the save): %s\n", met ? "met" : "missed");
    benchmark::Shutdown();
    return 0;
}
