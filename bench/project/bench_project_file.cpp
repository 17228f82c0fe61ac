// Saving and loading a large project (16 singing tracks, 20 000 notes, edited
// pitch, power and volume curves), next to plain protobuf parsing and
// serialization of the same bytes. Prints the ratios after the table.

#include "LargeWork.h"
#include "RatioReporter.h"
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
    std::printf("project file: %zu bytes, %d tracks, %d notes\n", Shared().bytes.size(),
                vynoa::bench::kLargeWorkTracks, vynoa::bench::kLargeWorkNotes);
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("save / SerializeToString", "BM_SaveProjectFile", "BM_ProtobufSerializeToString");
    reporter.PrintRatio("load / ParseFromString", "BM_LoadProjectFile", "BM_ProtobufParseFromString");
    benchmark::Shutdown();
    return 0;
}
