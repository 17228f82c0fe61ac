// A settings write as the caller pays for it, on the caller's thread (the UI
// thread in the program): ModelProvider::SetValue of one changed value, and
// of the four values 偏好设置 stores in a row (tempo, the signature's two
// parts, the key). The store's file is in a folder on the disk of the
// working folder (not a memory file system, where a sync costs nothing).
// What the writer then does off the caller's thread is not timed; the
// store's end waits for it after the runs. BM_SettingsWriteWaited is the
// same values with the caller waiting for the file, as writes were made
// on the caller's thread before.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

using namespace vynoa;

namespace {

// One round's values: the tempo alone, or the four of 偏好设置.
void StoreRound(const std::function<void(const char* key, const QVariant& value)>& set, int round, int values) {
    set("preferences_bpm", 90 + round % 60);
    if (values == 4) {
        set("preferences_beat_x", 2 + round % 5);
        set("preferences_beat_y", round % 2 == 0 ? 4 : 8);
        set("preferences_tone", round % 2 == 0 ? QStringLiteral("C大调") : QStringLiteral("D大调"));
    }
}

void BM_SettingsWrite(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-settings-XXXXXX")));
    ModelProvider hub;
    hub.Init({{ModelProvider::PROVIDER_LOCAL, false, [&dir] { return new LocalProvider(dir.path()); }}});
    const auto set = [&hub](const char* key, const QVariant& value) { hub.SetValue("preferences", key, value); };
    int round = 0;
    for (auto _ : state) {
        StoreRound(set, ++round, values);
    }
    state.SetItemsProcessed(state.iterations() * values);
    // The store goes (its end waits for what is still to be written).
    emit hub.SnRelease();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SettingsWrite)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Beside it, what the caller paid when it waited for the file (as every
// settings write did before the writer: the lock, the write, two syncs):
// LocalProvider::SetValue, which waits for the write that carries its value.
void BM_SettingsWriteWaited(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-settings-XXXXXX")));
    LocalProvider store(dir.path());
    const auto set = [&store](const char* key, const QVariant& value) { store.SetValue("preferences", key, value); };
    int round = 0;
    for (auto _ : state) {
        StoreRound(set, ++round, values);
    }
    state.SetItemsProcessed(state.iterations() * values);
}
BENCHMARK(BM_SettingsWriteWaited)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
