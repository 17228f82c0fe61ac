// What the engine's callbacks cost the audio thread per block, and what the
// UI thread's 16 ms take costs: one position and a level per track and the
// master, for a song of N tracks.
#include <benchmark/benchmark.h>

#include "models/audio/EngineReports.h"

using vynoa::EngineReports;

namespace {

// One rendered block's reports: the play clock and every track's and the
// master's level.
void BM_StoreOneBlock(benchmark::State& state) {
    const int tracks = static_cast<int>(state.range(0));
    EngineReports reports;
    double position = 0.0;
    float level = 0.0f;
    for (auto _ : state) {
        reports.StorePosition(position);
        for (int id = 1; id <= tracks + 1; ++id) {
            reports.StoreLevel(id * 3, level, level);
        }
        position += 512.0 / 44100.0;
        level = level > 0.9f ? 0.0f : level + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * (tracks + 2));
}
BENCHMARK(BM_StoreOneBlock)->Arg(8)->Arg(40)->Arg(160);

// The UI thread's take after two blocks of reports.
void BM_TakeAfterTwoBlocks(benchmark::State& state) {
    const int tracks = static_cast<int>(state.range(0));
    EngineReports reports;
    int taken = 0;
    for (auto _ : state) {
        for (int block = 0; block < 2; ++block) {
            reports.StorePosition(block);
            for (int id = 1; id <= tracks + 1; ++id) {
                reports.StoreLevel(id * 3, 0.5f, 0.25f);
            }
        }
        benchmark::DoNotOptimize(reports.TakePosition());
        taken += reports.TakeLevels([](int, float, float) {});
    }
    benchmark::DoNotOptimize(taken);
}
BENCHMARK(BM_TakeAfterTwoBlocks)->Arg(8)->Arg(160);

}  // namespace

BENCHMARK_MAIN();
