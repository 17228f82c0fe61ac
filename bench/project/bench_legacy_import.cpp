// Importing a large legacy ".vynp" project (16 singing tracks, 20 000 notes,
// a dense user pitch line per track, written as the .NET serializer writes),
// next to loading the same work saved as a current project. Prints the ratio
// after the table; the goal is at most 2. The same without pitch lines (/0)
// shows the cost of notes and lyrics alone.

#include "LegacyFileWriter.h"

#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"
#include "works/project/legacy/LegacyModel.h"

#include "RatioReporter.h"

#include <QStringList>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <cstdio>

namespace {

constexpr int kTracks = 16;
constexpr int kNotesPerTrack = 1250;  // 16 x 1250 = 20 000 notes
// Notes lie end to end, so a track covers 1250 x 240 = 300 000 ticks.
constexpr int kNoteTicks = 240;
constexpr int kPitchStep = 10;  // a pitch point every 10 ticks

// Builds the input in memory with values computed from the indexes alone, so each run measures the
// same project. Without pitch_lines only the pitch points are left out; the notes and lyrics stay
// the same.
vynoa::legacy::VNAppModel MakeLargeLegacyModel(bool pitch_lines) {
    using namespace vynoa::legacy;
    const QStringList lyrics{QStringLiteral("啦"), QStringLiteral("你"), QStringLiteral("好"), QStringLiteral("世"),
                             QStringLiteral("界"), QStringLiteral("-"), QStringLiteral("银"), QStringLiteral("行")};
    VNAppModel model;
    // The second tempo entry, at tick 19200, falls where note 80 starts (80 x 240), so the tempo
    // changes inside the notes.
    model.tempo_list = {{0, 12000}, {19200, 9600}};
    model.beat_list = {{0, 4, 4}};
    for (int t = 0; t < kTracks; ++t) {
        auto track = std::make_shared<VNSingingTrack>();
        track->name = QStringLiteral("轨道%1").arg(t);
        track->volume = 0.7;
        for (int n = 0; n < kNotesPerTrack; ++n) {
            // Pitches cycle through 60 to 83 and lyrics through the list of eight: note 5 gets
            // "-", and note 8 starts again with 啦.
            track->notes.append(VNNote{n * kNoteTicks, kNoteTicks, 60 + n % 24, lyrics[n % lyrics.size()], 0});
        }
        track->has_pitch_line = pitch_lines;
        // The flag sits in the loop condition, so false leaves the line empty. Otherwise positions
        // run from 1920 up to, but not including, 301 920: 30 000 points a track. Values stay
        // within 7100 to 7299; position 1920 gives 7100 + 192 = 7292, and position 2000 wraps to
        // 7100.
        for (int pos = 1920; pitch_lines && pos < kNotesPerTrack * kNoteTicks + 1920; pos += kPitchStep) {
            track->pitch_line.append(VNPitchPoint{pos, 7100 + (pos / kPitchStep) % 200});
        }
        model.track_list.append(track);
    }
    return model;
}

// One work in both formats. The current bytes are made by importing the legacy ones, so the two
// benchmarks read the same content.
struct Fixture {
    QByteArray legacy;
    QByteArray current;

    explicit Fixture(bool pitch_lines)
        : legacy(vynoa::test::WriteLegacyFile(MakeLargeLegacyModel(pitch_lines), vynoa::test::LegacyShape::kSerializer)) {
        const vynoa::ProjectFileManager manager;
        current = manager.SerializeProject(manager.LoadLegacyProjectData(legacy), QStringLiteral("large.vynp3"));
    }
};

// Both fixtures are built on the first call, whichever one is asked for, and are kept until the
// program ends.
Fixture& Shared(bool pitch_lines) {
    static Fixture with(true);
    static Fixture without(false);
    return pitch_lines ? with : without;
}

void BM_ImportLegacyProject(benchmark::State& state) {
    const Fixture& f = Shared(state.range(0) != 0);
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        auto work = manager.LoadLegacyProjectData(f.legacy);
        if (!work) {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(work);
    }
    // Throughput counts the bytes of the format being read, which differ between the two
    // benchmarks; compare their times instead.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.legacy.size()));
}

void BM_LoadSameWorkAsCurrentProject(benchmark::State& state) {
    const Fixture& f = Shared(state.range(0) != 0);
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        vynoa::WorksParseError error;
        auto work = manager.LoadProjectData(f.current, QStringLiteral("large.vynp3"), &error);
        if (!work) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(work);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.current.size()));
}

// The argument becomes part of the registered name ("/1" with pitch lines, "/0" without), and main
// looks the results up by those names.
BENCHMARK(BM_ImportLegacyProject)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSameWorkAsCurrentProject)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;  // the work dumps would flood the output
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Has to come before the first Shared call, which already imports a project.
    vynoa::LoadPinyinDictionary();
    benchmark::Initialize(&argc, argv);
    // These Shared calls also build the fixtures here, ahead of the timed runs.
    std::printf("%d tracks, %d notes; legacy file: %lld bytes, current file: %lld bytes (without pitch lines: "
                "%lld and %lld)\n",
                kTracks, kTracks * kNotesPerTrack, static_cast<long long>(Shared(true).legacy.size()),
                static_cast<long long>(Shared(true).current.size()), static_cast<long long>(Shared(false).legacy.size()),
                static_cast<long long>(Shared(false).current.size()));
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones exactly; an option that adds a suffix, such as a
    // minimum time, has to be repeated here.
    reporter.PrintRatio("legacy import / current load", "BM_ImportLegacyProject/1",
                        "BM_LoadSameWorkAsCurrentProject/1");
    reporter.PrintRatio("without pitch lines", "BM_ImportLegacyProject/0", "BM_LoadSameWorkAsCurrentProject/0");
    benchmark::Shutdown();
    return 0;
}
