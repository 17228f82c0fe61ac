// Decoding and encoding throughput: synthesis replies decoded from memory and
// export encoding of the engine's planar blocks.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/codec/FFmpegAudioDecoder.h"
#include "media/codec/FFmpegAudioEncoder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;
const audio::AudioFormat kEngine{2, kRate, audio::kSampleFloatPlanar};

std::string TempPath(const std::string& suffix)
{
    return "/tmp/bench_codec_" + std::to_string(getpid()) + suffix;
}

// Encodes `seconds` of a two-tone signal; returns false on failure.
bool EncodeSignal(const std::string& path, const audio::AudioFormat& out, double seconds)
{
    media::FFmpegAudioEncoder encoder;
    if (!encoder.open(path, kEngine, out)) return false;
    std::vector<float> left(kBlock), right(kBlock);
    const float* planes[2] = {left.data(), right.data()};
    const int64_t total = int64_t(seconds * kRate);
    for (int64_t pos = 0; pos < total; pos += kBlock) {
        const int n = int(std::min<int64_t>(kBlock, total - pos));
        for (int i = 0; i < n; ++i) {
            const double t = double(pos + i) / kRate;
            left[size_t(i)] = float(0.4 * std::sin(2 * M_PI * 440 * t));
            right[size_t(i)] = float(0.3 * std::sin(2 * M_PI * 660 * t));
        }
        if (encoder.write(planes, n, pos + n >= total) < 0) return false;
    }
    return encoder.close();
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A 5-second reply as the synthesis service sends it, decoded to mono at the
// engine rate with a fixed length.
void BM_DecodeMemory(benchmark::State& state, const char* suffix, int sampleFormat)
{
    const std::string path = TempPath(suffix);
    if (!EncodeSignal(path, {1, 48000, sampleFormat}, 5.0)) {
        state.SkipWithError("could not make the input");
        return;
    }
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::remove(path.c_str());
    const audio::AudioFormat target{1, kRate, audio::kSampleFloat};
    for (auto _ : state) {
        media::FFmpegAudioDecoder decoder;
        if (!decoder.openMemory(bytes.data(), bytes.size(), &target)) {
            state.SkipWithError("open failed");
            return;
        }
        float* out = nullptr;
        const int64_t n = decoder.readAll(&out, 5.0);
        benchmark::DoNotOptimize(out);
        std::free(out);
        decoder.close();
        state.SetItemsProcessed(state.items_processed() + n);
    }
}
BENCHMARK_CAPTURE(BM_DecodeMemory, m4a, ".m4a", audio::kSampleFloatPlanar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMemory, mp3, ".mp3", audio::kSampleFloatPlanar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMemory, wav16, ".wav", audio::kSampleS16)->Unit(benchmark::kMillisecond);

// Ten seconds of the engine's stereo blocks into an export file.
void BM_Encode(benchmark::State& state, const char* suffix, int sampleFormat)
{
    const std::string path = TempPath(suffix);
    for (auto _ : state) {
        if (!EncodeSignal(path, {2, 48000, sampleFormat}, 10.0)) {
            state.SkipWithError("encode failed");
            break;
        }
        state.SetItemsProcessed(state.items_processed() + int64_t(10) * kRate);
    }
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_Encode, wav16, ".wav", audio::kSampleS16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, wav24, ".wav", audio::kSampleS32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, mp3, ".mp3", audio::kSampleFloatPlanar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, m4a, ".m4a", audio::kSampleFloatPlanar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
