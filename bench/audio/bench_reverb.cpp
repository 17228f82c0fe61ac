// Cost of the track reverb per device block.
//
// BM_PresetReverbNode: one 512-frame stereo block at 48 kHz through the
// reverb node, for each of the six presets and switched off (the floor);
// "share_%" is the block's CPU time as a share of its real-time period
// (10.67 ms). The goal is 2 % or less per preset, so that 30 singing tracks
// with reverb fit in one core.
//
// The engine and stage benchmarks report frames per second of CPU time
// (divide by the rate for the real-time headroom).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "audio/PresetReverbNode.h"
#include "audio/reverb/HallDSP.h"
#include "audio/reverb/stages/CombReverb.h"
#include "audio/reverb/stages/CombReverbB.h"
#include "audio/reverb/stages/EarlyReflections.h"
#include "audio/reverb/stages/HallTail.h"
#include "audio/reverb/stages/PlateTank.h"
#include "audio/reverb/stages/RoomTail.h"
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

// The node as a track chain drives it: preset range(0) (-1: switched off),
// -18 dB, one 512-frame block per iteration.
void BM_PresetReverbNode(benchmark::State& state)
{
    constexpr int kBlock = 512;
    const int preset = int(state.range(0));
    audio::PresetReverbNode node{int(kRate)};
    if (preset >= 0) {
        node.setPreset(preset, -18.0f);
        node.setEnabled(true);
    }
    const std::vector<float> left = noise(size_t(kBlock), 5u);
    const std::vector<float> right = noise(size_t(kBlock), 6u);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        buffer.copyFrom(0, 0, left.data(), kBlock);
        buffer.copyFrom(1, 0, right.data(), kBlock);
        node.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    // Time per block over the block's period, in percent.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double periodSeconds = kBlock / kRate;
    state.counters["share_%"] = 100.0 * elapsed.count() / double(state.iterations()) / periodSeconds;
}
BENCHMARK(BM_PresetReverbNode)->DenseRange(-1, 5)->ArgName("preset");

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
BENCHMARK_TEMPLATE(BM_Stage, audio::reverb::RoomTail);
BENCHMARK_TEMPLATE(BM_Stage, audio::reverb::CombReverb);
BENCHMARK_TEMPLATE(BM_Stage, audio::reverb::CombReverbB);
BENCHMARK_TEMPLATE(BM_Stage, audio::reverb::PlateTank);

}  // namespace

BENCHMARK_MAIN();
