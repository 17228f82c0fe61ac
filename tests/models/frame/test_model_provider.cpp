// Provider hub: requests and replies across real threads, release, the
// settings front and the rendering event values.
#include <QElapsedTimer>
#include <QMetaType>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "common/Constants.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"

using namespace vynoa;

namespace {

// Serves the rendering and works-database requests on its own thread. Its
// thread start is slow on purpose: a request emitted meanwhile must wait.
class FakeProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    // Keeps the hub for the replies and connects to two of its request signals. Qt picks the
    // delivery at each emit: as this object lives on another thread than the emitting test, the
    // slots are queued and run on the provider's thread.
    void InitSn(ModelProvider* hub) override {
        hub_ = hub;
        connect(hub, &ModelProvider::SnReqRenderingByWorkRendering, this, &FakeProvider::SlReqRendering);
        connect(hub, &ModelProvider::SnReqInsertWorkInfoByDB, this, &FakeProvider::SlInsertWorkInfo);
    }

    // Atomic because these fields are written on the provider's thread, and the test thread reads
    // request_thread while that thread is still running.
    std::atomic<bool> thread_init_done{false};
    std::atomic<QThread*> request_thread{nullptr};

public slots:
    // Sets the flag after the sleep, so a request served during the 150 ms would still see false
    // and report it in its reply.
    void SlThreadInit() override {
        QThread::msleep(150);
        thread_init_done = true;
    }

    // Answers with what the test needs to judge the delivery: the request's type, its "echo" text,
    // and 1 or 0 for whether the thread start had finished. The thread it ran on is noted before
    // the reply goes out, so it is set by the time a reply arrives.
    void SlReqRendering(vynoa::WorkRenderingRequestEvent event) {
        request_thread = QThread::currentThread();
        WorkRenderingResponseEvent reply(event.GetType());
        reply.SetUserText(event.GetParams().value(QStringLiteral("echo")).toString());
        reply.SetUserData(thread_init_done ? 1 : 0);
        emit hub_->SnRepRenderingByWorkRendering(reply);
    }

    // Plays a database insert: the new id is 100 plus the temporary one, so 7 becomes 107. SetId
    // changes the caller's own record, since the shared pointer is passed on without copying what
    // it points to.
    void SlInsertWorkInfo(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> info) {
        info->SetId(100 + work_temp_id);
        emit hub_->SnRepInsertWorkInfoSuccessByDb(100 + work_temp_id, work_temp_id, info);
    }

private:
    // Not owned. The slots emit through it on the provider's thread, so the hub has to outlive
    // that thread.
    ModelProvider* hub_ = nullptr;
};

// A provider whose thread start does not end until the test lets it: its
// thread cannot quit when released.
class StuckProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    // Connects nothing, as this provider is there to block and not to serve requests.
    void InitSn(ModelProvider*) override {}
    // Starts without permits, so the acquire in SlThreadInit blocks until the test releases one.
    QSemaphore let_go;

public slots:
    void SlThreadInit() override { let_go.acquire(); }
};

// Puts the text under the key that FakeProvider copies into the reply, so a reply can be matched
// to its request.
WorkRenderingRequestEvent EchoRequest(int type, const QString& text) {
    WorkRenderingRequestEvent request(type);
    request.AddParam(QStringLiteral("echo"), text);
    return request;
}

}  // namespace

// Each test puts its own hub on the stack and has to see its provider threads ended before that
// hub goes out of scope. The settings folder is shared by the tests, so a value written through
// one hub can still be there for the next one.
class TestModelProvider : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // The fake made last by the factory in InitHub. The hub deletes it, so the pointer is reset
    // after a release and must not be used past that point.
    FakeProvider* fake_ = nullptr;

    // A hub with the fake as provider 0 (own thread) and a settings provider
    // in the temporary folder.
    void InitHub(ModelProvider& hub) {
        const QString config_dir = dir_.path();
        // The factory stores the new provider in fake_ as it returns it, which gives the tests
        // access to it. It also means that a second run of the factory would show as a changed
        // fake_.
        hub.Init({
            {ModelProvider::PROVIDER_WORK_RENDERING, true, [this] { return fake_ = new FakeProvider(); }},
            test::SettingsIn(config_dir),
        });
    }

    // Releases the hub and waits until the provider thread has ended and
    // the provider itself is deleted (a provider left behind is a leak).
    void Release(ModelProvider& hub) {
        // Taken before the release, because fake_ may already be deleted once the hub has let go
        // of it. The QPointer turns null when the thread object is destroyed.
        QPointer<QThread> thread = fake_ ? fake_->thread() : nullptr;
        emit hub.SnRelease();
        // Waited for, not polled: the provider is deleted on its thread as
        // it ends, and the hub must not go before that has finished.
        QCOMPARE(hub.WaitForProviderThreads(30000), QStringList());
        // Polls with events running, so that a deletion still queued on this thread can take
        // place.
        QTRY_VERIFY(thread.isNull());
        fake_ = nullptr;
    }

private slots:
    void requestRightAfterInitReachesProvider() {
        ModelProvider hub;
        QList<QThread*> reply_threads;
        QList<WorkRenderingResponseEvent> replies;
        // Passing this as the context makes the lambda run on the test's thread although the
        // signal is emitted on the provider's. The two lists therefore need no lock, but they fill
        // only while this thread processes events.
        connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering, this,
                [&](const WorkRenderingResponseEvent& reply) {
                    reply_threads << QThread::currentThread();
                    replies << reply;
                });
        InitHub(hub);
        // Emitted while the provider may still be in its slow thread start. The request has to
        // stay queued until that is over.
        emit hub.SnReqRenderingByWorkRendering(EchoRequest(1, QStringLiteral("first")));

        // Runs the event loop while it waits, without which the queued reply would not be
        // delivered.
        QTRY_COMPARE(replies.size(), 1);
        QCOMPARE(replies[0].GetType(), 1);
        QCOMPARE(replies[0].GetUserText(), QStringLiteral("first"));
        QCOMPARE(replies[0].GetUserData(), quint64(1));  // served after the thread start
        QVERIFY(fake_->request_thread != QThread::currentThread());
        QCOMPARE(fake_->request_thread.load(), fake_->thread());
        QCOMPARE(reply_threads[0], QThread::currentThread());
        Release(hub);
    }

    void requestsArriveInOrderWithRecords() {
        ModelProvider hub;
        InitHub(hub);
        QStringList texts;
        connect(&hub, &ModelProvider::SnRepRenderingByWorkRendering, this,
                [&](const WorkRenderingResponseEvent& reply) { texts << reply.GetUserText(); });
        // Received on this thread (a spy would record on the provider's).
        QList<QVariantList> inserted;
        // The record goes into the list as a QVariant holding the shared pointer, so the identity
        // of the record can be compared afterwards and not just its contents.
        connect(&hub, &ModelProvider::SnRepInsertWorkInfoSuccessByDb, this,
                [&](int new_id, int temp_id, std::shared_ptr<UserWorkInfo> record) {
                    inserted.append({new_id, temp_id, QVariant::fromValue(record)});
                });
        QStringList expected;
        for (int i = 0; i < 50; ++i) {
            expected << QString::number(i);
            // Nothing is awaited between the emits, so the requests pile up in the provider's
            // queue and the order of the replies rests on that queue alone.
            emit hub.SnReqRenderingByWorkRendering(EchoRequest(0, expected.last()));
        }
        auto info = std::make_shared<UserWorkInfo>();
        info->SetPath(QStringLiteral("/tmp/song.vynp3"));
        // Follows the 50 requests on the same hub. Temporary id 7 must come back together with the
        // new id 107.
        emit hub.SnReqInsertWorkInfoByDB(7, info);

        QTRY_COMPARE(texts.size(), 50);
        QCOMPARE(texts, expected);
        QTRY_COMPARE(inserted.size(), 1);
        const QList<QVariant> args = inserted.takeFirst();
        QCOMPARE(args[0].toInt(), 107);
        QCOMPARE(args[1].toInt(), 7);
        const auto returned = args[2].value<std::shared_ptr<UserWorkInfo>>();
        QCOMPARE(returned.get(), info.get());  // the same record, shared
        QCOMPARE(returned->GetId(), 107);
        Release(hub);
    }

    void releaseStopsProvidersAndSettings() {
        ModelProvider hub;
        InitHub(hub);
        QVERIFY(hub.GetLocalProvider() != nullptr);
        // The values are chosen to tell their sources apart: 3 is the stored one, 4 the fallback
        // passed by the caller, and the 5 written after the release must not turn up anywhere.
        hub.SetValue("preferences", "preferences_beat_x", 3);
        QCOMPARE(hub.GetIntValue("preferences", "preferences_beat_x", 4), 3);
        QPointer<LocalProvider> local = hub.GetLocalProvider();

        Release(hub);
        QVERIFY(hub.GetLocalProvider() == nullptr);
        QVERIFY(hub.GetProvider(ModelProvider::PROVIDER_WORK_RENDERING) == nullptr);
        QTRY_VERIFY(local.isNull());  // deleted later on this thread
        // With the settings provider gone, the hub answers with the caller's fallback 4 instead of
        // the stored 3.
        QCOMPARE(hub.GetIntValue("preferences", "preferences_beat_x", 4), 4);
        QVERIFY(!hub.GetProjectValue("any", "key", 1).isValid());
        hub.SetValue("preferences", "preferences_beat_x", 5);  // ignored
        emit hub.SnRelease();                                  // harmless on an empty map

        // No provider is left to serve the request, so the wait must run out its 200 ms and return
        // false.
        QSignalSpy replies(&hub, &ModelProvider::SnRepRenderingByWorkRendering);
        emit hub.SnReqRenderingByWorkRendering(EchoRequest(0, QStringLiteral("late")));
        QVERIFY(!replies.wait(200));

        // Opens the same folder anew: reading 3 shows that the value set before the release
        // reached the disk and the later 5 did not.
        LocalProvider reopened(dir_.path());
        QCOMPARE(reopened.GetIntValue("preferences", "preferences_beat_x", 4), 3);
    }

    void initRunsOnce() {
        ModelProvider hub;
        InitHub(hub);
        FakeProvider* first = fake_;
        // Has to be set up before the second Init. It also makes the test fail if the warning does
        // not appear.
        QTest::ignoreMessage(QtWarningMsg, "vynoa::ModelProvider::Init called twice; ignored");
        InitHub(hub);
        // The factory overwrites fake_ each time it runs, so an unchanged pointer shows that the
        // second Init created no provider.
        QCOMPARE(fake_, first);
        QCOMPARE(hub.GetProvider(ModelProvider::PROVIDER_WORK_RENDERING), first);
        Release(hub);
    }

    void defaultProvidersStart() {
        ModelProvider hub;
        fake_ = nullptr;
        // Without a list, Init starts the hub's own set of providers. The settings provider stays
        // on the calling thread, while the five looked up below get threads of their own.
        hub.Init();
        QVERIFY(hub.GetLocalProvider() != nullptr);
        QCOMPARE(hub.GetLocalProvider()->thread(), QThread::currentThread());
        ModelProviderInterface* proto = hub.GetProvider(ModelProvider::PROVIDER_PROTO);
        QVERIFY(proto != nullptr);
        QVERIFY(proto->thread() != QThread::currentThread());
        // Guarded pointers are taken before the release, since the raw ones dangle once the hub
        // has deleted the providers.
        QPointer<QThread> thread = proto->thread();
        QPointer<ModelProviderInterface> deleted = proto;
        ModelProviderInterface* rendering = hub.GetProvider(ModelProvider::PROVIDER_WORK_RENDERING);
        QVERIFY(rendering != nullptr);
        QVERIFY(hub.GetProvider(ModelProvider::PROVIDER_NETWORK) != nullptr);
        // Released, the providers on threads of their own quit their threads
        // and the hub deletes each once its thread has ended.
        QList<QPair<QPointer<ModelProviderInterface>, QPointer<QThread>>> threaded;
        for (int id : {ModelProvider::PROVIDER_PROTO, ModelProvider::PROVIDER_RESOURCE,
                       ModelProvider::PROVIDER_DATABASE, ModelProvider::PROVIDER_WORK_RENDERING,
                       ModelProvider::PROVIDER_NETWORK}) {
            ModelProviderInterface* provider = hub.GetProvider(id);
            QVERIFY(provider != nullptr);
            QVERIFY(provider->thread() != QThread::currentThread());
            threaded.append({QPointer<ModelProviderInterface>(provider), QPointer<QThread>(provider->thread())});
        }
        emit hub.SnRelease();
        QCOMPARE(hub.WaitForProviderThreads(30000), QStringList());
        QTRY_VERIFY(thread.isNull());
        QTRY_VERIFY(deleted.isNull());
        for (const auto& [provider, provider_thread] : threaded) {
            // Allows 30 seconds where the plain macro gives up after 5, as several threads have to
            // wind down.
            QTRY_VERIFY_WITH_TIMEOUT(provider_thread.isNull(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(provider.isNull(), 30000);
        }
    }

    // The end waits for the providers' threads a bounded time and names the
    // ones still running; once they end, nothing is left.
    void waitForProviderThreadsIsBoundedAndNamesThem() {
        ModelProvider hub;
        StuckProvider* stuck = nullptr;
        hub.Init({{ModelProvider::PROVIDER_WORK_RENDERING, true, [this] { return fake_ = new FakeProvider(); }},
                  {ModelProvider::PROVIDER_NETWORK, true, [&stuck] { return stuck = new StuckProvider(); }}});
        emit hub.SnRelease();
        QElapsedTimer since;
        since.start();
        // The fake needs 150 ms for its thread start and can end within the 300 ms, so the blocked
        // provider is the one left to name.
        QCOMPARE(hub.WaitForProviderThreads(300), QStringList{QStringLiteral("network")});
        // The wait must use up its budget while a thread is still running. The 10 ms of slack
        // absorb timer rounding.
        QVERIFY(since.elapsed() >= 290);
        // One permit is enough: SlThreadInit returns and the thread can then quit. The provider
        // may be deleted from here on, so stuck is not used again.
        stuck->let_go.release();
        QCOMPARE(hub.WaitForProviderThreads(30000), QStringList());
        // The hub has deleted the fake by now. Release is not used in this test, so the pointer is
        // cleared by hand.
        fake_ = nullptr;
    }

    void settingsOverridesOfBuiltInValues() {
        ModelProvider hub;
        // The getter must work without a settings provider and then gives the built-in value.
        QCOMPARE(hub.GetAesKeyText(), AES_KEY);  // before Init
        InitHub(hub);
        QCOMPARE(hub.GetServerBaseUrl(), SERVER_BASE_URL);
        QCOMPARE(hub.GetMusicApiBaseUrl(), MUSIC_API_BASE_URL);
        QCOMPARE(hub.GetSynthesisEndpoint(), SYNTHESIS_ENDPOINT);
        // SetValue is called with C strings here, so the QString names are converted. The
        // temporary byte arrays live until the call has returned.
        hub.SetValue("app_setting", SETTING_SERVER_BASE_URL.toUtf8().constData(), "http://127.0.0.1:8080");
        hub.SetValue("app_setting", SETTING_MUSIC_API_BASE_URL.toUtf8().constData(), "http://127.0.0.1:8081");
        hub.SetValue("app_setting", SETTING_AES_KEY.toUtf8().constData(), QString());
        hub.SetValue("app_setting", SETTING_SYNTHESIS_ENDPOINT.toUtf8().constData(), "127.0.0.1:5020");
        // The overrides count from the next call on, with no second Init, so the getters look the
        // settings up each time.
        QCOMPARE(hub.GetServerBaseUrl(), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(hub.GetMusicApiBaseUrl(), QStringLiteral("http://127.0.0.1:8081"));
        QCOMPARE(hub.GetAesKeyText(), AES_KEY);  // empty means the built-in key
        QCOMPARE(hub.GetSynthesisEndpoint(), QStringLiteral("127.0.0.1:5020"));
        Release(hub);
    }

    void crossThreadTypesAreMetaTypes_data() {
        QTest::addColumn<QByteArray>("name");
        // These are the types carried as signal arguments between threads. Qt can queue an
        // argument only if it knows its meta type.
        for (const char* name : {"vynoa::WorkRenderingRequestEvent", "vynoa::WorkRenderingResponseEvent",
                                 "std::shared_ptr<vynoa::UserWorkInfo>",
                                 "QList<std::shared_ptr<vynoa::UserWorkInfo>>",
                                 "std::shared_ptr<vynoa::AppVersionInfo>", "std::shared_ptr<vynoa::ChatInfo>",
                                 "vynoa::ChatRequestInfo", "std::shared_ptr<vynoa::DebugServerInfo>",
                                 "QList<std::shared_ptr<vynoa::DebugServerInfo>>",
                                 "vynoa::NetworkProvider::DOWNLOAD_TYPE",
                                 "QList<std::shared_ptr<vynoa::TemplateWorkInfo>>", "Kavu::HttpResponse*"}) {
            QTest::newRow(name) << QByteArray(name);
        }
    }
    void crossThreadTypesAreMetaTypes() {
        QFETCH(QByteArray, name);
        ModelProvider hub;  // registers on construction
        // A lookup by name finds a type only if it is registered under exactly that spelling, so a
        // dropped or misspelled registration fails in the row of its name.
        QVERIFY2(QMetaType::fromName(name).isValid(), name.constData());
    }

    void renderingTaskTypeNames_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("singing") << 0 << QStringLiteral("歌声合成");
        QTest::newRow("parameters") << 1 << QStringLiteral("获取参数");
        QTest::newRow("seek") << 2 << QStringLiteral("跳转进度");
        QTest::newRow("endpoint") << 3 << QStringLiteral("更换Url");
        QTest::newRow("interrupt") << 4 << QStringLiteral("打断任务");
        QTest::newRow("release") << 5 << QStringLiteral("释放资源");
        // Types 0 to 5 have names of their own. A value on either side of that range gets the
        // common fallback text instead of failing.
        QTest::newRow("six") << 6 << QStringLiteral("无");
        QTest::newRow("negative") << -1 << QStringLiteral("无");
    }
    void renderingTaskTypeNames() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(RenderingTaskTypeName(WorkRenderingRequestEvent(type)), name);
    }

    void renderingEventValues() {
        WorkRenderingRequestEvent request(3);
        request.AddParam(QStringLiteral("base_meta_url"), QStringLiteral("a:1"));
        // Adding a key again replaces its value, so the request still has one parameter, and that
        // is the later b:2.
        request.AddParam(QStringLiteral("base_meta_url"), QStringLiteral("b:2"));
        QCOMPARE(request.GetParams().size(), 1);
        QCOMPARE(request.GetParams().value(QStringLiteral("base_meta_url")).toString(), QStringLiteral("b:2"));

        const WorkRenderingResponseEvent reply(4);
        QCOMPARE(reply.GetCode(), 0);
        QCOMPARE(reply.GetUserData(), quint64(0));
        QCOMPARE(reply.GetPatternKey().pattern_ptr_id, qint64(0));
        QCOMPARE(reply.GetPatternKey().track_id, qint64(0));
        // The two audio ids start at -1, while the other two ids start at 0, so code testing for
        // an unset key cannot use one value for all four.
        QCOMPARE(reply.GetPatternKey().audio_track_id, -1);
        QCOMPARE(reply.GetPatternKey().audio_pattern_id, qint64(-1));
    }
};

QTEST_MAIN(TestModelProvider)
#include "test_model_provider.moc"
