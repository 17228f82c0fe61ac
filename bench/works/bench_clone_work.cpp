// The works centre copies the open work on the UI thread before every
// automatic backup (every 10 s) and every save, then writes the copy on a
// pool thread. The copy must cost at most a tenth of serializing the same
// work: the large project-file song (16 tracks, 20,000 notes, edited curves).

#include "LargeWork.h"
#include "RatioReporter.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <cstdio>

namespace {

const std::shared_ptr<vynoa::Work>& LargeWork() {
    static const std::shared_ptr<vynoa::Work> work = vynoa::bench::MakeLargeWork();
    return work;
}

void BM_CloneWork(benchmark::State& state) {
    const auto& work = LargeWork();
    for (auto _ : state) {
        auto copy = vynoa::CloneWork(work);
        benchmark::DoNotOptimize(copy);
        // Freeing the copy belongs to the pool thread, not the UI thread.
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}

void BM_SerializeProject(benchmark::State& state) {
    const auto& work = LargeWork();
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.SerializeProject(work, QStringLiteral("/tmp/large.vynp3")));
    }
}

BENCHMARK(BM_CloneWork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;
    benchmark::Initialize(&argc, argv);
    std::printf("work: %d tracks, %d notes\n", vynoa::bench::kLargeWorkTracks, vynoa::bench::kLargeWorkNotes);
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.PrintRatio("CloneWork / SerializeProject", "BM_CloneWork", "BM_SerializeProject");
    if (ratio >= 0.0) {
        std::printf("goal: at most 0.1, %s\n", ratio <= 0.1 ? "met" : "missed");
    }
    benchmark::Shutdown();
    return 0;
}
