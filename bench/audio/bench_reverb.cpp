// Cost of the track reverb's hall engine and its stages per device block:
// frames per second of CPU time (divide by the rate for the real-time
// headroom of one track's reverb).
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/reverb/HallDSP.h"
#include "audio/reverb/stages/EarlyReflections.h"
#include "audio/reverb/stages/HallTail.h"
#include "audio/reverb/stages/WhiteNoise.h"

namespace {

constexpr double kRate = 48000.0;

std::vector<float> noise(size_t n, uint32_t seed)
{
    audio::reverb::WhiteNoise source(seed);
    std::vector<float> v(n);
    for (float& x : v) {
        x = 0.25f * source.next();
    }
    return v;
}

// The engine as the reverb node drives it: in place, one block per call.
void BM_HallEngine(benchmark::State& state)
{
    const int block = int(state.range(0));
    audio::hall::HallDSP hall(kRate);
    hall.loadPreset(int(state.range(1)));
    const std::vector<float> left = noise(size_t(block), 1u);
    const std::vector<float> right = noise(size_t(block), 2u);
    std::vector<float> l(left), r(right);
    float* channels[2] = {l.data(), r.data()};
    for (auto _ : state) {
        l = left;
        r = right;
        hall.run(channels, channels, block);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_HallEngine)->Args({512, 0})->Args({512, 1})->Args({64, 0})->Args({4096, 0});

template <typename Stage>
void BM_Stage(benchmark::State& state)
{
    const int block = 512;
    Stage stage;
    stage.setMuteOnChange(false);
    stage.setCapacity(1.0, 100.0);
    stage.setSampleRate(kRate);
    stage.setRSFactor(0.5);
    const std::vector<float> left = noise(size_t(block), 3u);
    const std::vector<float> right = noise(size_t(block), 4u);
    std::vector<float> outL(left.size()), outR(right.size());
    for (auto _ : state) {
        stage.processreplace(left.data(), right.data(), outL.data(), outR.data(), block);
        benchmark::DoNotOptimize(outL.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK_TEMPLATE(BM_Stage, audio::reverb::EarlyReflections);
BENCHMARK_TEMPLATE(BM_Stage, audio::reverb::HallTail);

}  // namespace

BENCHMARK_MAIN();
