// What starting the engine costs the UI thread at start-up (the home window
// waits for it): create() and start() on the null device, as tests, CI and
// the start-up benchmark run it; and, for comparison, a start that creates
// and scans the system's device types (on a machine without sound hardware
// it finds no device and fails, which is the cost of the scan alone).
//
//     build/bench/audio/bench_engine_start
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "audio/AudioApi.h"
#include "audio/NullAudioDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// One engine start per iteration, timed from create() to start() returning;
// the engine is taken down again untimed.
void StartEngines(benchmark::State& state, bool nullDevice)
{
    unsetenv("VYNOA_AUDIO_DEVICE");
    audio::setNullDeviceRequested(nullDevice);
    int failed = 0;
    for (auto _ : state) {
        const auto began = Clock::now();
        const bool started = audio::create() && audio::start();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        failed += started ? 0 : 1;
        audio::stop();
        audio::destroy();
    }
    state.counters["failed"] = double(failed);
    audio::setNullDeviceRequested(false);
}

void BM_EngineStartNullDevice(benchmark::State& state)
{
    StartEngines(state, true);
    if (state.counters["failed"] > 0) {
        state.SkipWithError("the engine did not start on the null device");
    }
}
BENCHMARK(BM_EngineStartNullDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EngineStartSystemDevices(benchmark::State& state)
{
    StartEngines(state, false);
}
BENCHMARK(BM_EngineStartSystemDevices)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
