// The rendering provider released while its thread is still starting: the
// hub's release runs on another thread at any moment, possibly before or
// while the rendering thread makes its scheduler. Built as a normal test and,
// on demand, under ThreadSanitizer (label "tsan", tests/README.md), which
// reports the scheduler read while it is written.
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include "RenderingTestFixture.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"

using namespace vynoa;
using namespace vynoa::test;

class TestProviderReleaseRace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(PrepareRenderingTests());
        // Nothing listens there; no call is made anyway.
        qputenv("VYNOA_SYNTHESIS_ENDPOINT", "127.0.0.1:1");
    }

    // Start and release 200 times, the release on this thread racing the
    // thread start on another: every round ends with no scheduler left
    // running, and the provider's destruction after it waits for nothing.
    void releaseRacesTheThreadStart() {
        QTemporaryDir dir;
        ModelProvider hub;
        hub.Init({SettingsIn(dir.path())});
        RenderingStandIns standins;
        for (int round = 0; round < 200; ++round) {
            auto provider = std::make_unique<WorkRenderingProvider>(standins.Services());
            provider->InitSn(&hub);
            std::thread start([&provider] { provider->SlThreadInit(); });
            if (round % 2 == 1) {
                std::this_thread::yield();
            }
            emit provider->SnRelease();
            start.join();
            QVERIFY(provider->State().released.load());
            provider.reset();
        }
        QVERIFY(ReleaseProviders(hub));
    }
};

QTEST_GUILESS_MAIN(TestProviderReleaseRace)
#include "test_provider_release_race.moc"
