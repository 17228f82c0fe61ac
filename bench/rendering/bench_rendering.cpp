// Rendering passes over the large song (16 tracks, 20,000 notes) and the
// reply-cache hit of one fragment, each against the work it cannot avoid:
//  - the passes against quantifying, splitting and featuring every pattern
//    of the same work (what a pass with everything dirty must do anyway);
//    goals: nothing dirty <= 0.3x, everything dirty and merged <= 1.5x;
//  - the cache hit (three replies cached, parameters written, wave handed to
//    the engine) against decoding that wave into an audio::Fragment alone;
//    goal <= 1.2x.
//  - a full singing pass against the fake synthesis service (no delay), from
//    the request to the all-done reply, against the same requests replayed
//    with the program's stub from six threads on the same fake (the calls
//    alone, without scheduling, checks, decoding or delivery); goal <= 2x.
// The audio engine is a stand-in that takes every fragment. The program
// prints its peak memory and the fake's.
//
// Quantifying copies each pattern's curves (hundreds of kilobytes a pattern);
// with glibc's adaptive mmap and trim thresholds the cost of those copies
// depends on what the process allocated before, which swings both sides by
// 2x from run to run. The program pins the thresholds (VYNOA_BENCH_ADAPTIVE_MALLOC=1
// keeps the adaptive ones) so the ratios compare the work done.
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QVariantMap>

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "FakeSynthesisServer.h"

#include "LargeWork.h"
#include "RatioReporter.h"
#include "ai/engine/score_util.h"
#include "ai/engine/split_util.h"
#include "ai/engine/synth_util.h"
#include "audio/ai/Fragment.h"
#include "fastspeech_singing.pb.h"
#include "media/codec/FFmpegAudioEncoder.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/FragmentHash.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/SynthesisCall.h"
#include "models/rendering/SynthesisChannel.h"
#include "models/rendering/WRSingingHandler.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/rendering/plugins/wr_cached_plugin.h"
#include "util/pinyin/phone_map.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

using namespace vynoa;

namespace {

constexpr int kRate = 44100;

const std::shared_ptr<Work>& TheWork() {
    static const std::shared_ptr<Work> work = [] {
        auto made = bench::MakeLargeWork();
        for (const auto& pattern : made->GetAllSingPatterns()) {
            made->CheckPatternNotes(pattern);  // notes are sung only once checked
        }
        return made;
    }();
    return work;
}

RenderingServices Services() {
    RenderingServices services;
    services.current_work = [] { return TheWork(); };
    services.sample_rate = [] { return kRate; };
    services.add_fragment = [](int, qint64, std::shared_ptr<audio::Fragment>) {
        static qint64 next = 1;
        return next++;
    };
    return services;
}

void MarkAllDirty() {
    for (const auto& pattern : TheWork()->GetAllSingPatterns()) {
        pattern->MarkChanged();
    }
}

// A 16-bit mono WAV of `seconds` of a tone at the engine rate, as bytes.
std::string ToneWav(double seconds) {
    const std::string path = "/tmp/bench_rendering_" + std::to_string(getpid()) + ".wav";
    media::FFmpegAudioEncoder encoder;
    const audio::AudioFormat mono{1, kRate, audio::kSampleFloat};
    if (!encoder.open(path, mono, {1, kRate, audio::kSampleS16})) {
        return {};
    }
    std::vector<float> tone(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = float(0.3 * std::sin(2 * M_PI * 220.0 * double(i) / kRate));
    }
    const float* plane = tone.data();
    if (encoder.write(&plane, static_cast<int>(tone.size()), true) < 0 || !encoder.close()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::remove(path.c_str());
    return bytes;
}

void BM_PrepareEveryPattern(benchmark::State& state) {
    const auto patterns = TheWork()->GetAllSingPatterns();
    size_t features = 0;
    for (auto _ : state) {
        features = 0;
        for (const auto& pattern : patterns) {
            const auto score = QuantifySingPattern(TheWork(), pattern);
            features += SplitToFragmentFeatures(score, SplitQuantifiedScore(score)).size();
        }
        benchmark::DoNotOptimize(features);
    }
    state.counters["fragments"] = double(features);
}
BENCHMARK(BM_PrepareEveryPattern)->Unit(benchmark::kMillisecond);

// One provider's worth of state and a singing handler; the first pass splits
// everything.
struct Passes {
    Passes() : plugins(WorkRenderingProvider::CreatePlugins(Services())), singing(&hub, Services()) {
        MarkAllDirty();
        singing.handle(plugins, {}, state);
    }
    ModelProvider hub;
    RenderingState state;
    WRPluginRegistry plugins;
    WRSingingHandler singing;
};

void BM_PassNothingDirty(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        passes.singing.handle(passes.plugins, {}, passes.state);
    }
    state.counters["waiting"] = double(passes.state.waiting_lists.value(kSingingTask).size());
}
BENCHMARK(BM_PassNothingDirty)->Unit(benchmark::kMillisecond);

void BM_PassAllDirtyMerged(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        MarkAllDirty();
        passes.singing.handle(passes.plugins, {}, passes.state);
    }
    state.counters["waiting"] = double(passes.state.waiting_lists.value(kSingingTask).size());
}
BENCHMARK(BM_PassAllDirtyMerged)->Unit(benchmark::kMillisecond);

// One fragment of the work (its pattern's first, about 6 s) with a wave as
// long as the fragment.
struct CachedFragment {
    CachedFragment() {
        const auto pattern = TheWork()->GetAllSingPatterns().first();
        const auto score = QuantifySingPattern(TheWork(), pattern);
        fragment = SplitToFragmentFeatures(score, SplitQuantifiedScore(score)).first();
        StampFragmentHashes(*fragment, kRate);
        base = std::make_shared<ZR::Singing::MetadataReply>();
        addition = std::make_shared<ZR::Singing::MetadataReply>();
        for (int i = 0; i < fragment->GetFrameCount() + 3; ++i) {
            base->add_f0s(220.0f);
            addition->add_pows(0.5f);
        }
        for (int i = 0; i < 3 * fragment->syllables.size(); ++i) {
            auto* phone = base->add_predictedphones();
            phone->set_phonename("10");
            phone->set_starttimeinsec(0.05f * float(i));
        }
        wave = std::make_shared<ZR::Singing::WaveReply>();
        wave->set_wavedata(ToneWav(fragment->GetEndTime() - fragment->GetStartTime()));
        TheWork()->ResetParams();
    }
    FragmentPtr fragment;
    std::shared_ptr<ZR::Singing::MetadataReply> base;
    std::shared_ptr<ZR::Singing::MetadataReply> addition;
    std::shared_ptr<ZR::Singing::WaveReply> wave;
};

void BM_CacheHit(benchmark::State& state) {
    CachedFragment cached;
    const WRPluginRegistry plugins = WorkRenderingProvider::CreatePlugins(Services());
    WRCachedPlugin& plugin = *FindPluginAs<WRCachedPlugin>(plugins);
    ReplyCache cache;
    const quint64 id = cached.fragment->GetScoreHash();
    cache.Put(ReplyCache::Key(id, ReplyCache::kBaseReply), cached.base);
    cache.Put(ReplyCache::Key(id, ReplyCache::kAdditionReply), cached.addition);
    cache.Put(ReplyCache::Key(id, ReplyCache::kWaveReply), cached.wave);
    FragmentFeature& f = *cached.fragment;
    for (auto _ : state) {
        f.base_reply_.reset();
        f.addition_reply_.reset();
        f.wave_reply_.reset();
        f.SetBaseDone(false);
        f.SetAdditionDone(false);
        f.SetWaveDone(false);
        int error = 0;
        plugin.ReadCacheToFragment(cache, cached.fragment, id, error, TheWork().get());
        if (error != 0 || !f.IsWaveDone()) {
            state.SkipWithError("the cached wave was not delivered");
            return;
        }
    }
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond);

void BM_DecodeWaveAlone(benchmark::State& state) {
    CachedFragment cached;
    const FragmentFeature& f = *cached.fragment;
    const std::string& bytes = cached.wave->wavedata();
    for (auto _ : state) {
        auto fragment = std::make_shared<audio::Fragment>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                          bytes.size(), f.GetStartTime(),
                                                          f.GetEndTime() - FragmentFeature::kTail, f.fade_start1,
                                                          f.fade_end1, f.fade_start2, f.fade_end2, kRate);
        benchmark::DoNotOptimize(fragment->samples);
    }
}
BENCHMARK(BM_DecodeWaveAlone)->Unit(benchmark::kMillisecond);

// The fake synthesis service both sides call, started once.
test::FakeSynthesisServer& Fake() {
    static test::FakeSynthesisServer fake;
    return fake;
}

// The three requests of every fragment of the last singing pass, built from
// its fragments and their replies the way the tasks build them.
struct RecordedFragment {
    FragmentFeature metadata;  // what the call metadata reads (the lyric text), without the replies
    ZR::Singing::SingingBaseMetadataRequest base;
    ZR::Singing::SingingAdditionMetadataRequest addition;
    ZR::Singing::SingingRequest wave;
};
std::vector<RecordedFragment>& Recorded() {
    static std::vector<RecordedFragment> recorded;
    return recorded;
}

void RecordRequests(RenderingState& rendering) {
    std::vector<RecordedFragment> recorded;
    std::lock_guard<std::mutex> lock(rendering.mutex);
    for (const FragmentList& group : rendering.pattern_groups) {
        for (const FragmentPtr& fragment : group) {
            RecordedFragment r;
            r.metadata.SetPatternInfo(fragment->GetPatternInfo());
            if (!HasAllReplies(*fragment) || BuildBaseMetadataRequest(&r.base, fragment) != 0 ||
                BuildAdditionMetadataRequest(&r.addition, fragment) != 0 ||
                BuildSingingRequest(&r.wave, fragment) != 0) {
                continue;
            }
            recorded.push_back(std::move(r));
        }
    }
    Recorded() = std::move(recorded);
}

// A fresh provider (empty reply cache, nothing split) renders the whole work
// once: the singing request to the all-done reply.
void BM_SingingPassAgainstFake(benchmark::State& state) {
    if (!Fake().IsRunning() && !Fake().Start()) {
        state.SkipWithError(qPrintable(Fake().Error()));
        return;
    }
    qputenv("VYNOA_SYNTHESIS_ENDPOINT", Fake().Endpoint().toUtf8());
    std::atomic<qint64> delivered{0};
    RenderingServices services = Services();
    services.add_fragment = [&delivered](int, qint64, std::shared_ptr<audio::Fragment> fragment) {
        return fragment && fragment->samples ? ++delivered : qint64(-1);
    };
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MarkAllDirty();
        ModelProvider hub;
        auto provider = std::make_unique<WorkRenderingProvider>(services);
        provider->InitSn(&hub);
        provider->SlThreadInit();
        QEventLoop loop;
        QObject::connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering, &loop,
                         [&](const WorkRenderingResponseEvent& event) {
                             if (event.GetType() == WorkRenderingResponseEvent::kFailed) {
                                 ++failures;
                             }
                             if (event.GetType() == WorkRenderingResponseEvent::kAllSingingDone ||
                                 event.GetType() == WorkRenderingResponseEvent::kFailed) {
                                 loop.quit();
                             }
                         });
        delivered = 0;
        WorkRenderingRequestEvent request(WorkRenderingRequestEvent::kSinging);
        request.AddParam(QStringLiteral("play_pos"), 0.0);
        state.ResumeTiming();
        emit hub.SnReqRenderingByWorkRendering(request);
        loop.exec();
        state.PauseTiming();
        RecordRequests(provider->State());
        provider->Release();
        provider.reset();
        state.ResumeTiming();
    }
    qunsetenv("VYNOA_SYNTHESIS_ENDPOINT");
    if (failures > 0) {
        state.SkipWithError("the pass failed");
        return;
    }
    state.counters["fragments"] = double(Recorded().size());
    state.counters["delivered"] = double(delivered.load());
}
BENCHMARK(BM_SingingPassAgainstFake)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The pass's requests, three calls a fragment in order, replayed with the
// program's stub from six threads (one channel, like the provider's).
void BM_ReplayRequestsSixThreads(benchmark::State& state) {
    const std::vector<RecordedFragment>& recorded = Recorded();
    if (recorded.empty() || !Fake().IsRunning()) {
        state.SkipWithError("no recorded pass");
        return;
    }
    const auto stub = MakeSynthesisStub(Fake().Endpoint());
    const QString trace = QStringLiteral("bench-trace");
    std::atomic<int> failed{0};
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                for (size_t i = next++; i < recorded.size(); i = next++) {
                    const RecordedFragment& r = recorded[i];
                    ZR::Singing::MetadataReply base;
                    ZR::Singing::MetadataReply addition;
                    ZR::Singing::WaveReply wave;
                    const bool ok =
                        stub->FetchBaseMetadataInput(CreateClientContext(trace, false, r.metadata).get(), r.base,
                                                     &base).ok() &&
                        stub->FetchAdditionMetadata(CreateClientContext(trace, true, r.metadata).get(), r.addition,
                                                    &addition).ok() &&
                        stub->FetchWave(CreateClientContext(trace, false, r.metadata).get(), r.wave, &wave).ok();
                    if (!ok) {
                        ++failed;
                    }
                    benchmark::DoNotOptimize(wave.wavedata().size());
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    if (failed > 0) {
        state.SkipWithError("a replayed call failed");
        return;
    }
    state.counters["fragments"] = double(recorded.size());
}
BENCHMARK(BM_ReplayRequestsSixThreads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peak resident memory of a process in MiB from /proc (VmHWM); -1 unknown.
double PeakMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1.0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIntValue("VYNOA_BENCH_ADAPTIVE_MALLOC") == 0) {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    }
    QCoreApplication app(argc, argv);
    FLAGS_minloglevel = google::GLOG_ERROR;  // the score and the work log at info level
    QLoggingCategory::setFilterRules(QStringLiteral("vynoa.rendering.debug=false"));
    QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
    QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
    if (!LoadPhoneMap(&map_file) || !LoadPhoneSet(&set_file) || !LoadPinyinDictionary()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("pass, nothing dirty (goal <= 0.3)", "BM_PassNothingDirty", "BM_PrepareEveryPattern");
    reporter.PrintRatio("pass, everything dirty and merged (goal <= 1.5)", "BM_PassAllDirtyMerged",
                        "BM_PrepareEveryPattern");
    reporter.PrintRatio("cache hit (goal <= 1.2)", "BM_CacheHit", "BM_DecodeWaveAlone");
    reporter.PrintRatio("singing pass against the fake (goal <= 2)", "BM_SingingPassAgainstFake/iterations:3/real_time",
                        "BM_ReplayRequestsSixThreads/iterations:3/real_time");
    std::printf("peak memory: %.1f MiB (this process)", PeakMiB(QCoreApplication::applicationPid()));
    if (Fake().IsRunning()) {
        std::printf(", %.1f MiB (the fake)", PeakMiB(Fake().Pid()));
    }
    std::printf("\n");
    Recorded().clear();
    Fake().Stop();
    return 0;
}
