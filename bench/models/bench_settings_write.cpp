// A settings write as the caller pays for it, on the caller's thread (the UI
// thread in the program): ModelProvider::SetValue of one changed value, and
// of the four values 偏好设置 stores in a row (tempo, the signature's two
// parts, the key). The store's file is in a folder on the disk of the
// working folder (not a memory file system, where a sync costs nothing).
// What the writer then does off the caller's thread is not timed; the
// benchmark waits for it between the runs, not inside them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

using namespace vynoa;

namespace {

void BM_SettingsWrite(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-settings-XXXXXX")));
    ModelProvider hub;
    hub.Init({{ModelProvider::PROVIDER_LOCAL, false, [&dir] { return new LocalProvider(dir.path()); }}});
    int round = 0;
    for (auto _ : state) {
        ++round;
        hub.SetValue("preferences", "preferences_bpm", 90 + round % 60);
        if (values == 4) {
            hub.SetValue("preferences", "preferences_beat_x", 2 + round % 5);
            hub.SetValue("preferences", "preferences_beat_y", round % 2 == 0 ? 4 : 8);
            hub.SetValue("preferences", "preferences_tone", round % 2 == 0 ? QStringLiteral("C大调")
                                                                           : QStringLiteral("D大调"));
        }
    }
    state.SetItemsProcessed(state.iterations() * values);
    // The store goes (its end waits for what is still to be written).
    emit hub.SnRelease();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SettingsWrite)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
