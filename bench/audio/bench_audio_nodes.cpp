// Cost of one device block in the source nodes and the metronome: how much of
// a real-time block period rendering takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/AISingerNode.h"
#include "audio/MetronomeNode.h"

namespace {

constexpr int kRate = 44100;

// A singing track with `patterns` patterns of 8 overlapping, crossfaded
// fragments each, played through at blocks of `block` samples.
void BM_SingerNodeBlock(benchmark::State& state)
{
    const int patterns = int(state.range(0));
    const int block = int(state.range(1));
    audio::AISingerNode node;
    node.prepareToPlay(kRate, block);
    for (int p = 0; p < patterns; ++p) {
        const int64_t h = node.addPattern(0.0, 10.0, 0.0, 10.0);
        for (int f = 0; f < 8; ++f) {
            const int start = f * kRate;
            node.addFragment(h, audio::Fragment::fromSamples(std::vector<float>(size_t(kRate) + 4410, 0.1f),
                                                             start, start, start + 4410,
                                                             start + kRate, start + kRate + 4410));
        }
    }
    node.play();
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (auto _ : state) {
        if (node.getPosition() > 8 * kRate) {
            node.setPosition(0);
        }
        node.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_SingerNodeBlock)->Args({1, 512})->Args({8, 512})->Args({8, 8192});

void BM_MetronomeBlock(benchmark::State& state)
{
    audio::MetronomeNode node(kRate);
    std::vector<audio::TempoMark> tempos;
    for (int i = 0; i < 50; ++i) {
        tempos.push_back({i * 4.0, 100.0 + i});
    }
    node.setTempos(std::move(tempos));
    node.setBeats({{4, 4, 0.0}});
    node.enable();
    node.play();
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state) {
        if (node.getPosition() > 180 * kRate) {
            node.setPosition(0);
        }
        node.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MetronomeBlock);

}  // namespace

BENCHMARK_MAIN();
