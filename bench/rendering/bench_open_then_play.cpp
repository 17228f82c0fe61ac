// The service calls of opening a work and playing it, against the fake
// synthesis service on 127.0.0.1 (no delay). A 200-note work (ten phrases of
// twenty 0.25 s notes: ten fragments):
//   BM_OpenThenPlay  the transport asks for the parameter pass a work gets
//                    when it is opened, waits until all of it is done, then
//                    plays (a singing pass) until all is sung;
//   BM_PlayAlone     the anchor: a fresh provider plays the same work at once,
//                    which needs each fragment's three replies exactly once.
// Counters: the calls of each method per run. The program prints the calls
// and the times of the two; goal: open-then-play makes as many calls as the
// play alone (ratio 1.0), each fragment's metadata fetched once.
//
//     build/bench/rendering/bench_open_then_play
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "FakeSynthesisServer.h"
#include "RatioReporter.h"
#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/support/RenderingStandIns.h"
#include "models/support/RenderingWorks.h"
#include "models/works/WorkServices.h"

using namespace vynoa;

namespace {

constexpr int kWaitMs = 120000;
const char* const kMethods[] = {"FetchBaseMetadataInput", "FetchAdditionMetadata", "FetchWave"};

// Counts the rendering replies of each type.
class Replies : public QObject {
public:
    int Count(int type) const { return types_.count(type); }
    void Take(const WorkRenderingResponseEvent& event) { types_.append(event.GetType()); }

private:
    QList<int> types_;
};

// One provider on the program's hub (the transport posts there), pointed at
// the fake, over a new 200-note work.
struct Session {
    explicit Session(const QString& endpoint) : work(test::MakeSingingWork(test::SongSpec{1, 1, 10, 20, 240})) {
        qputenv("VYNOA_SYNTHESIS_ENDPOINT", endpoint.toUtf8());
        standins.SetWork(work);
        provider = std::make_unique<WorkRenderingProvider>(standins.Services());
        provider->InitSn(ModelProvider::GetInstance());
        QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, &replies,
                         &Replies::Take);
        provider->SlThreadInit();
    }
    ~Session() {
        provider->Release();
        QObject::disconnect(ModelProvider::GetInstance(), nullptr, &replies, nullptr);
    }

    bool WaitFor(int type, int count) {
        return QTest::qWaitFor([&] { return replies.Count(type) >= count; }, kWaitMs);
    }

    test::RenderingStandIns standins;
    std::shared_ptr<Work> work;
    Replies replies;
    std::unique_ptr<WorkRenderingProvider> provider;
};

test::FakeSynthesisServer* g_fake = nullptr;

void Count(benchmark::State& state, const int (&calls)[3], int runs) {
    state.counters["base_calls"] = double(calls[0]) / runs;
    state.counters["addition_calls"] = double(calls[1]) / runs;
    state.counters["wave_calls"] = double(calls[2]) / runs;
}

void Measure(benchmark::State& state, bool open_first) {
    int calls[3] = {0, 0, 0};
    int runs = 0;
    for (auto _ : state) {
        g_fake->Reset();
        Session run(g_fake->Endpoint());
        WorkServices::Scoped services(WorkServices::WithOpenWork(run.work));
        AudioControl* control = AudioControl::GetInstance();
        if (open_first) {
            control->RequestParameterPass();
            if (!run.WaitFor(WorkRenderingResponseEvent::kAllParameterDone, 1)) {
                state.SkipWithError("the parameter pass did not end");
                break;
            }
        }
        control->StartPlayback();
        if (!run.WaitFor(WorkRenderingResponseEvent::kAllSingingDone, 1)) {
            state.SkipWithError("the singing pass did not end");
            break;
        }
        control->SetPlayState(false);
        for (int i = 0; i < 3; ++i) {
            calls[i] += g_fake->Calls(QString::fromLatin1(kMethods[i]));
        }
        ++runs;
    }
    if (runs > 0) {
        Count(state, calls, runs);
    }
}

void BM_OpenThenPlay(benchmark::State& state) {
    Measure(state, true);
}
BENCHMARK(BM_OpenThenPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlayAlone(benchmark::State& state) {
    Measure(state, false);
}
BENCHMARK(BM_PlayAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sums a run's three call counters from the reporter's view of them.
class CallReporter : public vynoa::bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double total = 0.0;
            for (const char* key : {"base_calls", "addition_calls", "wave_calls"}) {
                const auto found = run.counters.find(key);
                total += found == run.counters.end() ? 0.0 : double(found->second);
            }
            calls_[run.benchmark_name()] = total;
        }
    }
    double Calls(const std::string& name) const {
        const auto found = calls_.find(name);
        return found == calls_.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> calls_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vynoa.rendering.debug=false"));
    if (!test::LoadPhoneTables()) {
        std::fprintf(stderr, "cannot load the phone tables\n");
        return 1;
    }
    test::FakeSynthesisServer fake;
    if (!fake.Start()) {
        std::fprintf(stderr, "cannot start the fake synthesis service: %s\n", qPrintable(fake.Error()));
        return 1;
    }
    g_fake = &fake;
    benchmark::Initialize(&argc, argv);
    CallReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string ours = "BM_OpenThenPlay/iterations:5";
    const std::string anchor = "BM_PlayAlone/iterations:5";
    const double a = reporter.Calls(ours);
    const double b = reporter.Calls(anchor);
    if (a >= 0.0 && b > 0.0) {
        std::printf("service calls, open then play / play alone: %.0f vs %.0f, ratio %.3f (goal 1.0)\n", a, b, a / b);
    }
    reporter.PrintRatio("open then play / play alone, time", ours, anchor);
    benchmark::Shutdown();
    g_fake = nullptr;
    return 0;
}
