// Off-line export of a large song: 5 minutes at 48 kHz stereo, 32 dry
// singing tracks, each playing one 10-second fragment of its own in 30
// back-to-back patterns.
//
//   a) anchor: a plain summing loop over 32 ten-second stereo buffers with
//      gain and pan, in 256-frame blocks, for the same 5 minutes;
//   b) the engine's graph rendered off-line, block by block;
//   c) encoding an already-rendered 5-minute mix alone (WAV 16, MP3 192k);
//   d) the full export through audio::exportAudio (WAV 16, MP3 192k).
//
// Goals: b <= 2 x a; d <= 1.1 x (b + c). The export runs on its own thread,
// so d reports the process's CPU time beside the wall time; compare CPU
// times on a busy machine.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/NullAudioDevice.h"
#include "media/codec/FFmpegAudioEncoder.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTracks = 32;
constexpr int kPatterns = 30;
constexpr int kFragmentSeconds = 10;
constexpr int kBlock = 256;
constexpr int64_t kFrames = int64_t(kRate) * kFragmentSeconds * kPatterns;  // 5 minutes

// The source of track t: a 10-second mono voice-like signal of its own.
std::vector<float> trackSignal(int t)
{
    std::vector<float> out(size_t(kRate) * kFragmentSeconds);
    const double hz = 110.0 * std::pow(2.0, t / 12.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double x = 2.0 * M_PI * hz * double(i) / kRate;
        out[i] = float(0.02 * (std::sin(x) + 0.3 * std::sin(3.0 * x)));
    }
    return out;
}

float trackPan(int t) { return float((t % 21) - 10); }
float trackGain(int t) { return 0.5f + 0.03f * float(t); }

std::string tempPath(const char* suffix)
{
    return "/tmp/bench_export_" + std::to_string(getpid()) + suffix;
}

void BM_AnchorSum(benchmark::State& state)
{
    std::vector<std::vector<float>> left, right;
    std::vector<float> gl, gr;
    for (int t = 0; t < kTracks; ++t) {
        auto s = trackSignal(t);
        left.push_back(s);
        right.push_back(s);
        const float pan = trackPan(t);
        gl.push_back(trackGain(t) * (pan > 0 ? 1.0f - pan / 10.0f : 1.0f));
        gr.push_back(trackGain(t) * (pan < 0 ? 1.0f + pan / 10.0f : 1.0f));
    }
    const int64_t loop = int64_t(left[0].size());
    std::vector<float> outL(kBlock), outR(kBlock);
    for (auto _ : state) {
        double sink = 0.0;
        for (int64_t pos = 0; pos < kFrames; pos += kBlock) {
            std::fill(outL.begin(), outL.end(), 0.0f);
            std::fill(outR.begin(), outR.end(), 0.0f);
            const int64_t at = pos % loop;
            const int n = int(std::min<int64_t>(kBlock, loop - at));
            for (int t = 0; t < kTracks; ++t) {
                const float* l = left[size_t(t)].data() + at;
                const float* r = right[size_t(t)].data() + at;
                const float a = gl[size_t(t)], b = gr[size_t(t)];
                for (int i = 0; i < n; ++i) {
                    outL[size_t(i)] += l[i] * a;
                    outR[size_t(i)] += r[i] * b;
                }
            }
            sink += outL[0] + outR[size_t(kBlock - 1)];
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        double(kFrames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnchorSum)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The engine on the null device at 48 kHz with the 32-track song.
class Song {
public:
    static Song& get()
    {
        static Song song;
        return song;
    }

    audio::AudioContext& context() { return *audio::AudioContext::getInstance(); }

private:
    Song()
    {
        audio::setNullDeviceRequested(true);
        auto* ctx = audio::AudioContext::createInstance();
        auto setup = ctx->getDeviceManager().getAudioDeviceSetup();
        setup.sampleRate = kRate;
        ctx->getDeviceManager().setAudioDeviceSetup(setup, true);
        audio::create();
        audio::start();
        for (int t = 0; t < kTracks; ++t) {
            const int id = audio::addTrack(0);
            auto fragment = audio::Fragment::fromSamples(trackSignal(t), 0, 0, 0, 0, 0);
            for (int p = 0; p < kPatterns; ++p) {
                const double at = double(p * kFragmentSeconds);
                const int64_t h = audio::addAISingerPattern(id, at, at + kFragmentSeconds, at,
                                                            at + kFragmentSeconds);
                audio::AddAISingerFragment(id, h, fragment);
            }
            audio::setAISingerPanorama(id, trackPan(t));
            audio::setAISingerUserVolume(id, trackGain(t));
        }
        audio::stop();
    }
};

void BM_GraphOffline(benchmark::State& state)
{
    // range(0) = 1: render on a thread of its own, as the export does.
    const bool ownThread = state.range(0) != 0;
    auto& song = Song::get();
    auto& graph = song.context().getGraph();
    graph.setNonRealtime(true);
    graph.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    auto render = [&] {
        for (int64_t pos = 0; pos < kFrames; pos += kBlock) {
            graph.processBlock(buffer, midi);
        }
    };
    for (auto _ : state) {
        song.context().seek(0.0);
        song.context().startBeat();
        if (ownThread) {
            std::thread(render).join();
        } else {
            render();
        }
        song.context().stopBeat();
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    graph.releaseResources();
    graph.setNonRealtime(false);
    state.counters["x_realtime"] = benchmark::Counter(
        double(kFrames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GraphOffline)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GraphOffline)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();

// The song's own 5-minute mix, rendered once, planar, as the export hands it
// to the encoder (a codec's cost depends on what it encodes).
const std::vector<float>* renderedMix()
{
    static const std::vector<float> mix = [] {
        auto& song = Song::get();
        auto& graph = song.context().getGraph();
        graph.setNonRealtime(true);
        graph.prepareToPlay(kRate, kBlock);
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        std::vector<float> m(size_t(kFrames) * 2);
        song.context().seek(0.0);
        song.context().startBeat();
        for (int64_t pos = 0; pos < kFrames; pos += kBlock) {
            graph.processBlock(buffer, midi);
            std::copy_n(buffer.getReadPointer(0), kBlock, m.begin() + pos);
            std::copy_n(buffer.getReadPointer(1), kBlock, m.begin() + kFrames + pos);
        }
        song.context().stopBeat();
        graph.releaseResources();
        graph.setNonRealtime(false);
        return m;
    }();
    return &mix;
}

void BM_EncodeMix(benchmark::State& state, const char* suffix, int sampleFormat)
{
    const auto* mix = renderedMix();
    const std::string path = tempPath(suffix);
    for (auto _ : state) {
        media::FFmpegAudioEncoder encoder;
        encoder.setBitRate(192000);
        encoder.open(path, {2, kRate, audio::kSampleFloatPlanar}, {2, kRate, sampleFormat});
        for (int64_t pos = 0; pos < kFrames; pos += kBlock) {
            const float* channels[2] = {mix->data() + pos, mix->data() + kFrames + pos};
            encoder.write(channels, int(std::min<int64_t>(kBlock, kFrames - pos)), false);
        }
        encoder.close();
    }
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_EncodeMix, wav16, ".wav", audio::kSampleS16)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_EncodeMix, mp3, ".mp3", audio::kSampleFloatPlanar)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FullExport(benchmark::State& state, const char* suffix, int bits)
{
    Song::get();
    const std::string path = tempPath(suffix);
    // The main thread sleeps while the export thread renders (its last
    // progress report wakes it), then dispatches the message queue for the
    // restore and the end callback, as the application's event loop would.
    std::mutex mutex;
    std::condition_variable rendered;
    bool complete = false;
    std::atomic<bool> ended{false};
    audio::setExportProgressCallback([&](double fraction) {
        if (fraction >= 1.0) {
            std::lock_guard<std::mutex> lock(mutex);
            complete = true;
            rendered.notify_all();
        }
    });
    audio::setExportEndCallback([&] { ended = true; });
    for (auto _ : state) {
        complete = false;
        ended = false;
        if (!audio::exportAudio({audio::getMasterNodeId()}, {path}, 2, kRate, bits, 0.0,
                                double(kFrames) / kRate)) {
            state.SkipWithError("export refused");
            break;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            rendered.wait(lock, [&] { return complete; });
        }
        while (!ended) {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
    }
    audio::setExportProgressCallback(nullptr);
    audio::setExportEndCallback(nullptr);
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_FullExport, wav16, ".wav", 16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_FullExport, mp3, ".mp3", 192000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
