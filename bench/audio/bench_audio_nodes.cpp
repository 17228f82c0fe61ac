// Cost of one device block in the source nodes and the metronome: how much of
// a real-time block period rendering takes. And what a device rate change
// costs the message thread for the piano: decoding its 73 keys again.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/AISingerNode.h"
#include "audio/MetronomeNode.h"
#include "audio/PianoNode.h"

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

// The application's 73 key samples loaded, then the rate switched between
// 44100 and 48000 Hz: one iteration is one device rate change.
void BM_PianoRateChange(benchmark::State& state)
{
    audio::PianoNode piano(kRate);
    for (int k = 1; k <= audio::PianoNode::kKeys; ++k) {
        std::ifstream in(std::string(VYNOA_PIANO_DIR) + "/" + std::to_string(k) + ".m4a",
                         std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        if (!piano.LoadPitch(bytes.data(), bytes.data() + bytes.size(), k)) {
            state.SkipWithError("a key sample did not decode");
            return;
        }
    }
    int rate = kRate;
    for (auto _ : state) {
        rate = rate == 44100 ? 48000 : 44100;
        piano.resample(rate);
    }
}
BENCHMARK(BM_PianoRateChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
