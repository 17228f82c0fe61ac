// Saving and loading a large project (16 singing tracks, 20 000 notes, edited
// pitch, power and volume curves), next to plain protobuf parsing and
// serialization of the same bytes. Prints the ratios after the table.
// Loading a file that holds the most time-signature and key marks a file may
// hold (one per bar, 10 001 of each): goal under 50 ms.

#include "LargeWork.h"
#include "RatioReporter.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

#include "vynoa_model.pb.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <cstdio>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<vynoa::Work> work;
    std::string bytes;

    Fixture() : path(dir.filePath(QStringLiteral("large.vynp3"))), work(vynoa::bench::MakeLargeWork()) {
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

// A time signature and a key on every bar from 0 to the last bar a file may
// name, in reverse order (the loader sorts them), and no tracks.
struct MarksFixture {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;

    MarksFixture() : path(dir.filePath(QStringLiteral("marks.vynp3"))) {
        vynoa::proto::AppModel model;
        model.set_version("3.0.1");
        auto* tempo = model.add_tempo_list();
        tempo->set_tempo(12000);
        for (int bar = vynoa::ProjectFileManager::kMaxBar; bar >= 0; --bar) {
            auto* beat = model.add_beat_list();
            beat->set_pos(bar);
            beat->mutable_beat_size()->set_numerator(bar % 2 == 0 ? 4 : 3);
            beat->mutable_beat_size()->set_denominator(4);
            auto* tone = model.add_tone_list();
            tone->set_pos(bar);
            tone->set_tone(bar % 2 == 0 ? "C大调" : "A小调");
        }
        const std::string data = model.SerializeAsString();
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        bytes = file.write(data.data(), qint64(data.size()));
    }
};

void BM_LoadManyMarks(benchmark::State& state) {
    static MarksFixture f;
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        vynoa::WorksParseError error;
        auto work = manager.LoadProjectFile(f.path, &error);
        if (!work || work->GetBeatCount() != vynoa::ProjectFileManager::kMaxBar + 1) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(work);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes);
    state.counters["file_kb"] = double(f.bytes) / 1024.0;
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
BENCHMARK(BM_LoadManyMarks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;  // the loader's work dump would flood the output
    benchmark::Initialize(&argc, argv);
    std::printf("project file: %zu bytes, %d tracks, %d notes\n", Shared().bytes.size(),
                vynoa::bench::kLargeWorkTracks, vynoa::bench::kLargeWorkNotes);
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("save / SerializeToString", "BM_SaveProjectFile", "BM_ProtobufSerializeToString");
    reporter.PrintRatio("load / ParseFromString", "BM_LoadProjectFile", "BM_ProtobufParseFromString");
    benchmark::Shutdown();
    return 0;
}
