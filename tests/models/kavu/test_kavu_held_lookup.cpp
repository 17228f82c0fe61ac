// A download whose host name is still being looked up, cancelled or ended by
// its clocks: the call returns at once and the client's thread goes on, while
// the lookup is still held. libcurl looks names up on a thread of its own;
// ending a transfer mid-lookup must not wait for that thread (a slow or dead
// resolver would freeze every call and download of the client's thread).
//
// This executable defines getaddrinfo: the lookup of one reserved test name
// is held until the test releases it (or, so that a fault fails rather than
// hangs, for kSafetyReleaseMs); every other lookup goes to the C library's.
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/kavu/HttpResponse.h"

using namespace Kavu;

namespace {

// Never resolves anywhere (the .test domain is reserved).
constexpr char kHeldHost[] = "held-lookup.test";
constexpr int kSafetyReleaseMs = 20000;
constexpr int kWaitMs = 30000;

// The lookups of kHeldHost: how many began and ended, on which thread, and
// whether they may end now.
struct HeldLookups {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int ended = 0;
    bool released = false;
    std::thread::id thread;

    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        started = 0;
        ended = 0;
        released = false;
        thread = std::thread::id();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    int Started() {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    }
    // Begun and not ended: the lookup is held now.
    bool Holding() {
        std::lock_guard<std::mutex> lock(mutex);
        return started > ended;
    }
    bool AllEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        return started == ended;
    }
    std::thread::id Thread() {
        std::lock_guard<std::mutex> lock(mutex);
        return thread;
    }
};

HeldLookups& Held() {
    static HeldLookups held;
    return held;
}

}  // namespace

// Called by libcurl's resolver thread (and by anything else that looks a name
// up in this process).
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!node || std::strcmp(node, kHeldHost) != 0) {
        return real ? real(node, service, hints, result) : EAI_FAIL;
    }
    HeldLookups& held = Held();
    std::unique_lock<std::mutex> lock(held.mutex);
    held.started += 1;
    held.thread = std::this_thread::get_id();
    held.changed.notify_all();
    held.changed.wait_for(lock, std::chrono::milliseconds(kSafetyReleaseMs), [&held] { return held.released; });
    held.ended += 1;
    held.changed.notify_all();
    return EAI_NONAME;
}

class TestKavuHeldLookup : public QObject {
    Q_OBJECT

private:
    HttpClient client_;
    QTemporaryDir dir_;

private slots:
    void init() { Held().Reset(); }
    void cleanup() {
        Held().Release();
        QTRY_VERIFY_WITH_TIMEOUT(Held().AllEnded(), kWaitMs);
        QTRY_VERIFY(client_.findChildren<QNetworkReply*>().isEmpty());
        QTRY_VERIFY(client_.findChildren<HttpResponse*>().isEmpty());
    }

    // The download ends (cancelled, its time-out, its stall time-out) while
    // its lookup is held: the call that ends it returns, the failure is
    // told and the client's thread keeps beating, all before the lookup is
    // let go. A partial file of an earlier try makes the download probe
    // first, so both the probe and the real request are shown.
    void endsWhileTheLookupIsHeld_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("partial");
        QTest::newRow("cancelled") << "cancel" << false;
        QTest::newRow("cancelled while probing") << "cancel" << true;
        QTest::newRow("time-out") << "timeout" << false;
        QTest::newRow("time-out while probing") << "timeout" << true;
        QTest::newRow("stall time-out") << "stall" << false;
    }
    void endsWhileTheLookupIsHeld() {
        QFETCH(QString, how);
        QFETCH(bool, partial);
        const QString path = dir_.filePath(QStringLiteral("held.bin"));
        QFile::remove(path + QStringLiteral(".part"));
        if (partial) {
            QFile file(path + QStringLiteral(".part"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("0123456789"), qint64(10));
        }
        int beats = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, this, [&beats] { ++beats; });
        heartbeat.start(10);

        bool failed = false;
        bool finished = false;
        HttpRequest request = client_.get(QStringLiteral("https://%1/files/held.bin").arg(kHeldHost));
        request.download(path)
            .onSuccess(HandlerReply([&finished](QNetworkReply*) { finished = true; }))
            .bind(HandleDownloadFileError, QVariant::fromValue(HandlerString([&failed](QString) { failed = true; })));
        if (how == QLatin1String("timeout")) {
            request.timeout(300);
        } else if (how == QLatin1String("stall")) {
            request.stallTimeout(300);
        }
        const QPointer<HttpResponse> response = qobject_cast<HttpResponse*>(request.exec());
        QVERIFY(response);

        // libcurl's resolver thread is in the lookup.
        QTRY_COMPARE_WITH_TIMEOUT(Held().Started(), 1, kWaitMs);
        QVERIFY(Held().Thread() != std::this_thread::get_id());

        if (how == QLatin1String("cancel")) {
            QElapsedTimer clock;
            clock.start();
            response->abort();
            qInfo("abort returned after %lld ms", qint64(clock.elapsed()));
            QVERIFY2(Held().Holding(), "abort waited for the lookup");
        }
        QTRY_VERIFY_WITH_TIMEOUT(failed || finished || !Held().Holding(), kWaitMs);
        QVERIFY2(Held().Holding(), "the download ended only once the lookup did");
        QVERIFY(failed);
        QVERIFY(!finished);
        // The client's thread goes on beating while the lookup is held.
        const int before = beats;
        QTRY_VERIFY_WITH_TIMEOUT(beats >= before + 5 || !Held().Holding(), kWaitMs);
        QVERIFY2(Held().Holding(), "the client's thread stood still until the lookup ended");
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestKavuHeldLookup)
#include "test_kavu_held_lookup.moc"
