// The rendering provider: requests through the hub on its own thread, its
// plugins, stubs and handlers, and the security of its channels.
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "RenderingTestFixture.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/SynthesisChannel.h"
#include "models/rendering/SynthesisStub.h"
#include "support/MessageLog.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

// Collects reply types on the test thread (queued from the rendering thread).
class ReplyLog : public QObject {
    Q_OBJECT
public:
    QList<int> types;
public slots:
    void SlReply(vynoa::WorkRenderingResponseEvent event) { types.append(event.GetType()); }
};

// A synthesis client whose calls hang, deaf to cancellation (a library that
// blocks), until the test lets them through; they then fail.
class HangingClient : public SynthesisClient {
public:
    SynthesisCallStatus Call(const std::string&, SynthesisCallContext&, const google::protobuf::MessageLite&,
                             google::protobuf::MessageLite*) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        let_through_.wait(lock, [this] { return open_; });
        return {kSynthesisUnavailable, "let through"};
    }
    int Entered() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }
    void LetThrough() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        let_through_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable let_through_;
    int entered_ = 0;
    bool open_ = false;
};

const QStringList kPluginKeys{
    QStringLiteral("wr_cached_plugin"),         QStringLiteral("wr_cleaning_pattern_group_plugin"),
    QStringLiteral("wr_delivery_task_plugin"),  QStringLiteral("wr_enqueue_task_plugin"),
    QStringLiteral("wr_merge_fragment_plugin"), QStringLiteral("wr_pattern_info_plugin"),
    QStringLiteral("wr_quantified_plugin"),     QStringLiteral("wr_release_plugin"),
    QStringLiteral("wr_request_addition_meta_data_plugin"), QStringLiteral("wr_request_base_meta_data_plugin"),
    QStringLiteral("wr_request_wave_data_plugin"), QStringLiteral("wr_shutdown_plugin"),       QStringLiteral("wr_sort_fragment_plugin"),
    QStringLiteral("wr_split_plugin"),          QStringLiteral("wr_statistics_plugin"),
};

}  // namespace

class TestProvider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PrepareRenderingTests()); }

    // A request sent right after Init waits for the thread start, runs on the
    // rendering thread, and its replies reach the test thread.
    void requestsRunOnTheRenderingThread() {
        QTemporaryDir dir;
        RenderingStandIns standins;
        standins.SetWork(MakeSingingWork());
        WorkRenderingProvider* provider = nullptr;
        ModelProvider hub;
        ReplyLog log;
        connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering, &log, &ReplyLog::SlReply);
        // Nothing listens there: the pass's calls fail (never leaving this
        // machine) and the failure reply follows the pass's replies.
        qputenv("VYNOA_SYNTHESIS_ENDPOINT", "127.0.0.1:1");
        hub.Init({SettingsIn(dir.path()),
                  {ModelProvider::PROVIDER_WORK_RENDERING, true,
                   [&] { return provider = new WorkRenderingProvider(standins.Services()); }}});
        emit hub.SnReqRenderingByWorkRendering(WorkRenderingRequestEvent(WorkRenderingRequestEvent::kSinging));
        emit hub.SnReqRenderingByWorkRendering(WorkRenderingRequestEvent(6));  // no such type: dropped
        QTRY_COMPARE_WITH_TIMEOUT(log.types, (QList<int>{0, 1, WorkRenderingResponseEvent::kFailed}), 30000);
        qunsetenv("VYNOA_SYNTHESIS_ENDPOINT");
        QVERIFY(provider->thread() != QThread::currentThread());

        // The hub deletes the provider with its thread.
        QVERIFY(test::ReleaseProviders(hub, 30000));
    }

    // The hub's release (on the UI thread, on the program's way out) waits a
    // bounded time for tasks whose calls do not end when cancelled, names
    // them in a warning and returns; the provider's destruction then waits
    // for them before the state goes.
    void releaseIsBoundedWhenATaskHangs() {
        QTemporaryDir dir;
        ModelProvider hub;
        hub.Init({SettingsIn(dir.path())});
        RenderingStandIns standins;
        standins.SetWork(MakeSingingWork());
        auto client = std::make_shared<HangingClient>();
        auto provider = std::make_unique<WorkRenderingProvider>(standins.Services());
        provider->InitSn(&hub);
        provider->SlThreadInit();
        const auto stub = std::make_shared<DeferredSynthesisStub>(std::make_shared<SynthesisStub>(client));
        for (const char* key : {kBaseMetaDataStubKey, kAdditionMetaDataStubKey, kWaveDataStubKey}) {
            provider->State().SetDeferredStub(key, stub);
        }
        provider->SlReqRendering(WorkRenderingRequestEvent(WorkRenderingRequestEvent::kSinging));
        QTRY_VERIFY_WITH_TIMEOUT(client->Entered() > 0, 30000);

        test::MessageLog log;
        QElapsedTimer since;
        since.start();
        QVERIFY(!provider->Release(300));
        QVERIFY(since.elapsed() >= 290);
        QCOMPARE(log.Count(QtWarningMsg, QStringLiteral("did not end within 300 ms")), 1);
        QVERIFY(log.Count(QtWarningMsg, QStringLiteral("rendering task(s); left to end on their own")) == 1);

        client->LetThrough();
        provider.reset();  // waits for the task, now ending
        QVERIFY(ReleaseProviders(hub));
    }

    // Thread start: every plugin once by key, and one stub shared by the
    // three calls, over a channel to the configured endpoint.
    void threadStartMakesPluginsAndOneStub() {
        QTemporaryDir dir;
        ModelProvider hub;
        hub.Init({SettingsIn(dir.path())});
        hub.SetValue("app_setting", SETTING_SYNTHESIS_ENDPOINT.toUtf8().constData(), QStringLiteral("127.0.0.1:1"));
        RenderingStandIns standins;
        WorkRenderingProvider provider(standins.Services());
        provider.InitSn(&hub);
        QVERIFY(provider.Plugins().empty());
        provider.SlThreadInit();

        QStringList keys;
        for (const auto& entry : provider.Plugins()) {
            keys.append(QString::fromStdString(entry.first));
            QVERIFY(entry.second != nullptr);
        }
        QCOMPARE(keys, kPluginKeys);
        const auto stubs = provider.State().GetStubs();
        QCOMPARE(stubs.size(), size_t(3));
        QVERIFY(stubs.at(kBaseMetaDataStubKey) != nullptr);
        QCOMPARE(stubs.at(kAdditionMetaDataStubKey), stubs.at(kBaseMetaDataStubKey));
        QCOMPARE(stubs.at(kWaveDataStubKey), stubs.at(kBaseMetaDataStubKey));
        QVERIFY(test::ReleaseProviders(hub));
    }

    // The stub set up at thread start is made by its first user, once, even
    // when several tasks ask at the same time; a remote target's too.
    void deferredStubIsMadeOnceByItsFirstUser() {
        for (const QString& target : {QStringLiteral("127.0.0.1:1"), QStringLiteral("synthesis.invalid:443")}) {
            RenderingState state;
            const auto deferred = std::make_shared<DeferredSynthesisStub>(target);
            state.SetDeferredStub(kBaseMetaDataStubKey, deferred);
            state.SetDeferredStub(kWaveDataStubKey, deferred);
            std::vector<std::shared_ptr<RenderingState::Stub>> got(4);
            std::vector<std::thread> threads;
            for (auto& stub : got) {
                threads.emplace_back([&state, &stub] { stub = state.GetStub(kBaseMetaDataStubKey); });
            }
            for (auto& thread : threads) {
                thread.join();
            }
            QVERIFY(got[0] != nullptr);
            for (const auto& stub : got) {
                QCOMPARE(stub, got[0]);
            }
            QCOMPARE(state.GetStub(kWaveDataStubKey), got[0]);
            QVERIFY(state.GetStub(kAdditionMetaDataStubKey) == nullptr);
        }
    }

    // One handler per type, created on first use and reused; none outside
    // the served types.
    void handlersAreMadeOnceByType() {
        ModelProvider hub;
        RenderingStandIns standins;
        WorkRenderingProvider provider(standins.Services());
        provider.InitSn(&hub);
        RenderingHandlerInterface* singing = provider.GetHandler(WorkRenderingRequestEvent::kSinging);
        RenderingHandlerInterface* parameter = provider.GetHandler(WorkRenderingRequestEvent::kParameter);
        QVERIFY(singing && parameter && singing != parameter);
        QCOMPARE(provider.GetHandler(WorkRenderingRequestEvent::kSinging), singing);
        for (int type = WorkRenderingRequestEvent::kSeek; type <= WorkRenderingRequestEvent::kRelease; ++type) {
            QVERIFY(provider.GetHandler(type) != nullptr);
        }
        QVERIFY(provider.GetHandler(6) == nullptr);
        QVERIFY(provider.GetHandler(-1) == nullptr);

        QSignalSpy replies(&hub, &ModelProvider::SnRepRenderingByWorkRendering);
        provider.SlReqRendering(WorkRenderingRequestEvent(6));
        QVERIFY(replies.isEmpty());
    }

    // Plaintext only to this machine; TLS for every other target.
    void channelSecurity_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("plaintext");
        QTest::newRow("ipv4 loopback") << QStringLiteral("127.0.0.1:5020") << true;
        QTest::newRow("other 127/8") << QStringLiteral("127.1.2.3:5020") << true;
        QTest::newRow("localhost") << QStringLiteral("localhost:5020") << true;
        QTest::newRow("LOCALHOST") << QStringLiteral("LOCALHOST:5020") << true;
        QTest::newRow("ipv6 loopback") << QStringLiteral("[::1]:5020") << true;
        QTest::newRow("dns scheme") << QStringLiteral("dns:///localhost:5020") << true;
        QTest::newRow("ipv4 scheme") << QStringLiteral("ipv4:127.0.0.1:5020,127.0.0.2:5020") << true;
        QTest::newRow("ipv4 scheme, one remote") << QStringLiteral("ipv4:127.0.0.1:5020,10.0.0.2:5020") << false;
        QTest::newRow("default endpoint") << SYNTHESIS_ENDPOINT << false;
        QTest::newRow("remote address") << QStringLiteral("10.1.2.3:5020") << false;
        QTest::newRow("localhost as a subdomain") << QStringLiteral("localhost.example.com:5020") << false;
        QTest::newRow("loopback-looking host") << QStringLiteral("127.0.0.1.example.com:5020") << false;
        QTest::newRow("dns with a name server") << QStringLiteral("dns://8.8.8.8/localhost:5020") << false;
        QTest::newRow("dns remote") << QStringLiteral("dns:///synthesis.example.com:443") << false;
        QTest::newRow("unix socket") << QStringLiteral("unix:/tmp/synthesis.sock") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("ipv6 remote") << QStringLiteral("[2001:db8::1]:5020") << false;
    }
    void channelSecurity() {
        QFETCH(QString, target);
        QFETCH(bool, plaintext);
        QCOMPARE(IsLoopbackTarget(target), plaintext);
        QCOMPARE(ChannelSecurityFor(target) == ChannelSecurity::kPlaintext, plaintext);
        QVERIFY(MakeSynthesisStub(target) != nullptr);  // a channel is made either way, not connected
    }
};

QTEST_GUILESS_MAIN(TestProvider)
#include "test_provider.moc"
