// Saving and loading a large project (16 singing tracks, 20 000 notes), once
// without and once with edited pitch, power and volume curves, next to what
// protobuf alone needs for the same bytes: the outer message parsed and every
// track message unpacked (load), every track message packed and the outer
// message serialised (save; the save to a file is compared with the same
// followed by the same atomic write). Prints the ratios after the table.
// Loading a file that holds the most time-signature and key marks a file may
// hold (one per bar, 10 001 of each): goal under 50 ms.

#include "LargeWork.h"
#include "RatioReporter.h"
#include "common/AtomicFileWriter.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

#include "vynoa_model.pb.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <google/protobuf/arena.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<vynoa::Work> work;
    std::string bytes;

    explicit Fixture(bool with_curves)
        : path(dir.filePath(QStringLiteral("large.vynp3"))), work(vynoa::bench::MakeLargeWork(with_curves)) {
        vynoa::ProjectFileManager().SaveProjectFile(work, path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll().toStdString();
    }
};

// Argument 0: no edited curves; 1: edited curves.
// Each is built on first use only, so a filtered run builds what it needs.
Fixture& Shared(const benchmark::State& state) {
    if (state.range(0) != 0) {
        static Fixture with_curves(true);
        return with_curves;
    }
    static Fixture without_curves(false);
    return without_curves;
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
        for (int bar = vynoa::WorkLimits::kMaxBar; bar >= 0; --bar) {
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
        if (!work || work->GetBeatCount() != vynoa::WorkLimits::kMaxBar + 1) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(work);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes);
    state.counters["file_kb"] = double(f.bytes) / 1024.0;
}

void BM_SaveProjectFile(benchmark::State& state) {
    Fixture& f = Shared(state);
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.SaveProjectFile(f.work, f.path));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_LoadProjectFile(benchmark::State& state) {
    Fixture& f = Shared(state);
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        vynoa::WorksParseError error;
        auto work = manager.LoadProjectFile(f.path, &error);
        if (!work) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(work);
        // Freeing the loaded work is not part of the load.
        state.PauseTiming();
        work.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// The bytes of the file, in memory: what the save does before it writes.
void BM_SerializeProject(benchmark::State& state) {
    Fixture& f = Shared(state);
    const vynoa::ProjectFileManager manager;
    for (auto _ : state) {
        const QByteArray bytes = manager.SerializeProject(f.work, f.path);
        if (size_t(bytes.size()) != f.bytes.size()) {
            state.SkipWithError("the serialised bytes differ from the file's");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// The save's floor: the track messages exist; each is packed into the outer
// message, which is serialised. With `write`, the bytes are then written as
// the save writes them (a temporary file, flushed to disk, renamed over the
// target), so the comparison with the whole save leaves the disk out.
void PackAndSerialize(benchmark::State& state, bool write) {
    Fixture& f = Shared(state);
    vynoa::proto::AppModel model;
    model.ParseFromString(f.bytes);
    std::vector<vynoa::proto::SingingTrack> tracks(static_cast<size_t>(model.track_list_size()));
    for (int i = 0; i < model.track_list_size(); ++i) {
        model.track_list(i).UnpackTo(&tracks[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        model.clear_track_list();
        for (const auto& track : tracks) {
            model.add_track_list()->PackFrom(track);
        }
        std::string out;
        benchmark::DoNotOptimize(model.SerializeToString(&out));
        if (out.size() != f.bytes.size()) {
            state.SkipWithError("the anchor's bytes differ from the file's");
            break;
        }
        if (write) {
            vynoa::AtomicFileWriter file(f.path);
            if (!file.Open() || !file.Write(out.data(), qint64(out.size())) || !file.Commit()) {
                state.SkipWithError("the anchor could not write the file");
                break;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ProtobufPackAndSerialize(benchmark::State& state) {
    PackAndSerialize(state, false);
}

void BM_ProtobufPackSerializeAndWrite(benchmark::State& state) {
    PackAndSerialize(state, true);
}

// The load's floor: the outer message parsed and every track message unpacked,
// on an arena.
void BM_ProtobufParseAndUnpack(benchmark::State& state) {
    Fixture& f = Shared(state);
    for (auto _ : state) {
        auto arena = std::make_unique<google::protobuf::Arena>();
        auto* model = google::protobuf::Arena::CreateMessage<vynoa::proto::AppModel>(arena.get());
        benchmark::DoNotOptimize(model->ParseFromString(f.bytes));
        for (const auto& any : model->track_list()) {
            auto* track = google::protobuf::Arena::CreateMessage<vynoa::proto::SingingTrack>(arena.get());
            benchmark::DoNotOptimize(any.UnpackTo(track));
        }
        // Freeing the messages is not part of the load (as for the loader).
        state.PauseTiming();
        arena.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

BENCHMARK(BM_SerializeProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtobufPackAndSerialize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProjectFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtobufPackSerializeAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProjectFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtobufParseAndUnpack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyMarks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;
    benchmark::Initialize(&argc, argv);
    std::printf("project files: %d tracks, %d notes\n", vynoa::bench::kLargeWorkTracks, vynoa::bench::kLargeWorkNotes);
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* arg : {"/0", "/1"}) {
        const std::string curves = arg[1] == '1' ? "with curves" : "without curves";
        reporter.PrintRatio(("serialise / pack and serialise, " + curves).c_str(),
                            std::string("BM_SerializeProject") + arg, std::string("BM_ProtobufPackAndSerialize") + arg);
        reporter.PrintRatio(("save / pack, serialise and write, " + curves).c_str(),
                            std::string("BM_SaveProjectFile") + arg,
                            std::string("BM_ProtobufPackSerializeAndWrite") + arg);
        reporter.PrintRatio(("load / parse and unpack, " + curves).c_str(), std::string("BM_LoadProjectFile") + arg,
                            std::string("BM_ProtobufParseAndUnpack") + arg);
    }
    benchmark::Shutdown();
    return 0;
}
