// Saving and loading a large project (16 singing tracks, 20 000 notes, edited
// pitch, power and volume curves), next to plain protobuf parsing and
// serialization of the same bytes. Prints the ratios after the table.

#include "works/bean/Beat.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

#include "vynoa_model.pb.h"

#include "RatioReporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kTracks = 16;
constexpr int kPatternsPerTrack = 5;
constexpr int kNotesPerPattern = 250;  // 16 x 5 x 250 = 20 000 notes
constexpr int kNoteTicks = 240;

std::shared_ptr<vynoa::Work> MakeLargeWork() {
    auto work = std::make_shared<vynoa::Work>();
    work->AddTempo(0, 120.0f);
    work->AddTempo(19200, 96.0f);
    work->AddBeat(0, 4, 4);
    work->AddTone(0, QStringLiteral("C大调"));
    const int pattern_ticks = kNotesPerPattern * kNoteTicks;
    for (int t = 0; t < kTracks; ++t) {
        auto track = std::make_shared<vynoa::SingTrack>(QStringLiteral("#336699"), QStringLiteral("singer"));
        track->SetName(QStringLiteral("轨道%1").arg(t));
        for (int p = 0; p < kPatternsPerTrack; ++p) {
            auto pattern = std::make_shared<vynoa::SingPattern>(p * pattern_ticks, pattern_ticks);
            for (int n = 0; n < kNotesPerPattern; ++n) {
                auto note = std::make_shared<vynoa::Note>(n * kNoteTicks, kNoteTicks, 48 + n % 24);
                note->SetLyric(QStringLiteral("啦"));
                note->SetPronouncing(QStringLiteral("la"));
                pattern->AddNote(note);
            }
            // Edited runs: pitch on every other note, power and volume on
            // every fourth, each run closed before the next note.
            for (int n = 0; n < kNotesPerPattern; ++n) {
                const int from = n * kNoteTicks;
                for (int i = from; i < from + kNoteTicks - 20; ++i) {
                    if (n % 2 == 0) {
                        pattern->GetCurveList(0)[i] = 60.0f + float(i % 100) * 0.01f;
                    }
                    if (n % 4 == 1) {
                        pattern->GetCurveList(1)[i] = 0.5f;
                        pattern->GetCurveList(2)[i] = 1.0f + float(i % 7) * 0.1f;
                    }
                }
            }
            track->AddPattern(pattern);
        }
        work->AddTrack(track);
    }
    return work;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<vynoa::Work> work;
    std::string bytes;

    Fixture() : path(dir.filePath(QStringLiteral("large.vynp3"))), work(MakeLargeWork()) {
        vynoa::ProjectFileManager().SaveProjectFile(work, path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll().toStdString();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SaveProjectFile(benchmark::State& state) {
    Fixture& f = Shared();
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.SaveProjectFile(f.work, f.path));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_LoadProjectFile(benchmark::State& state) {
    Fixture& f = Shared();
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        vynoa::WorksParseError error;
        auto work = manager.LoadProjectFile(f.path, &error);
        if (!work) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(work);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ProtobufSerializeToString(benchmark::State& state) {
    Fixture& f = Shared();
    vynoa::proto::AppModel model;
    model.ParseFromString(f.bytes);
    for (auto _ : state) {
        std::string out;
        benchmark::DoNotOptimize(model.SerializeToString(&out));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ProtobufParseFromString(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        vynoa::proto::AppModel model;
        benchmark::DoNotOptimize(model.ParseFromString(f.bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtobufSerializeToString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProjectFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtobufParseFromString)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;  // the loader's work dump would flood the output
    benchmark::Initialize(&argc, argv);
    std::printf("project file: %zu bytes, %d tracks, %d notes\n", Shared().bytes.size(), kTracks,
                kTracks * kPatternsPerTrack * kNotesPerPattern);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("save / SerializeToString", "BM_SaveProjectFile", "BM_ProtobufSerializeToString");
    reporter.PrintRatio("load / ParseFromString", "BM_LoadProjectFile", "BM_ProtobufParseFromString");
    benchmark::Shutdown();
    return 0;
}
