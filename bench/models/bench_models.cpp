// Token encryption and the hub's request/reply round trip across threads.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include "common/Constants.h"
#include "models/crypto/CryptoUtils.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

using namespace vynoa;

namespace {

const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJlLXRleHQ");

void BM_EncryptToken(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(CryptoUtils::EncryptString(kToken, AES_KEY));
    }
}
BENCHMARK(BM_EncryptToken);

void BM_DecryptToken(benchmark::State& state) {
    const QString cipher = CryptoUtils::EncryptString(kToken, AES_KEY);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CryptoUtils::DecryptString(cipher, AES_KEY));
    }
}
BENCHMARK(BM_DecryptToken);

// Answers every rendering request with a reply, on its own thread.
class EchoProvider : public ModelProviderInterface {
public:
    void InitSn(ModelProvider* hub) override {
        connect(hub, &ModelProvider::SnReqRenderingByWorkRendering, this,
                [hub](const WorkRenderingRequestEvent& event) {
                    emit hub->SnRepRenderingByWorkRendering(WorkRenderingResponseEvent(event.GetType()));
                });
    }
};

void BM_HubRoundTrip(benchmark::State& state) {
    ModelProvider hub;
    hub.Init({{ModelProvider::PROVIDER_WORK_RENDERING, true, [] { return new EchoProvider(); }}});
    QEventLoop loop;
    QObject::connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        emit hub.SnReqRenderingByWorkRendering(WorkRenderingRequestEvent(1));
        loop.exec();
    }
    emit hub.SnRelease();
}
BENCHMARK(BM_HubRoundTrip);

void BM_SettingsRead(benchmark::State& state) {
    QTemporaryDir dir;
    LocalProvider store(dir.path());
    store.SetValue("preferences", "preferences_bpm", 96.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetDoubleValue("preferences", "preferences_bpm", 120.0));
    }
}
BENCHMARK(BM_SettingsRead);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
