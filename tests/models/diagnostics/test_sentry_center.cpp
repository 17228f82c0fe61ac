// The report queue against the loopback report service: what an event
// carries (extras' JSON types, empty contexts and names, Chinese texts), the
// order of events posted from two threads, refused addresses and untrusted
// certificates, events kept across a restart, the folder's bounds, posting
// while the service stalls, and the bounded wait at destruction.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/FileUtils.h"
#include "fakes/process/FakeProcess.h"
#include "models/ModelsTestSupport.h"
#include "support/MessageLog.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/diagnostics/ReportClient.h"
#include "models/diagnostics/ReportDsn.h"
#include "models/diagnostics/ReportEnvelope.h"
#include "models/diagnostics/ReportStore.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/rendering/RenderingServices.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"

using namespace vynoa;
using test::FakeProcess;

namespace {

constexpr int kWait = 30000;  // generous: a loaded two-core machine
// Serves as the key in the DSN. Tests look for it in the request's auth header and check that the
// refusal warning does not contain it.
constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
const QString kTlsDir = QStringLiteral(VYNOA_TEST_TLS_DIR);

// Settings a test may change between two KIND_INIT tasks.
struct Settings {
    // Guards the three strings below. The center reads them through its config functions, possibly
    // while a test changes them, so a test with a running center takes this lock before writing.
    QMutex mutex;
    QString dsn;
    QString extra_ca_file;
    QString dir;
};

// Returns a center that is not open yet: it drops usage events until it gets KIND_INIT. The
// functions hold the settings by shared pointer, so these live as long as the center can ask for
// them, and a later KIND_INIT sees changed values.
std::unique_ptr<SentryCenter> MakeCenter(const std::shared_ptr<Settings>& settings) {
    SentryCenter::Config config;
    config.dsn = [settings] { QMutexLocker lock(&settings->mutex); return settings->dsn; };
    config.extra_ca_file = [settings] { QMutexLocker lock(&settings->mutex); return settings->extra_ca_file; };
    config.database_dir = [settings] { QMutexLocker lock(&settings->mutex); return settings->dir; };
    return std::make_unique<SentryCenter>(config);
}

QString Dsn(const QString& scheme, quint16 port) {
    return QStringLiteral("%1://%2@127.0.0.1:%3/9").arg(scheme, QLatin1String(kKey)).arg(port);
}

// Returns the requests in the order the fake service reported them; several tests rely on that to
// check sending order. A line that is not a JSON object becomes an empty object and fails the
// later comparisons.
QList<QJsonObject> Requests(const FakeProcess& fake) {
    QList<QJsonObject> records;
    for (const QByteArray& line : fake.Lines("request ")) {
        records << QJsonDocument::fromJson(line).object();
    }
    return records;
}

// Takes the first item of the envelope. If a level is missing, Qt's JSON getters return empty
// values, so a malformed record shows up as a failed comparison, not a crash.
QJsonObject EventOf(const QJsonObject& record) {
    return record.value("items").toArray().at(0).toObject().value("payload").toObject();
}

QJsonObject PropertiesOf(const QJsonObject& record) {
    return EventOf(record).value("contexts").toObject().value("context_property").toObject();
}

SentryEvent Usage(int tracking_id, const QVariantMap& extras = {}) {
    SentryEvent event(SentryEvent::KIND_USAGE_EVENT, tracking_id);
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        event.AddExtra(it.key(), it.value());
    }
    return event;
}

// The number is an int on purpose: it travels as a JSON number, which NumberOf() can read back. A
// qint64 would arrive as a string, as the "types" row of eventContent shows.
SentryEvent Numbered(int number) {
    return Usage(SentryEvent::TRACK_EXPORT_FILE, {{"n", number}});
}

// Waits for the queue while reading the fake's output: a test thread that
// blocked outright would leave the fake's output pipe full, and the fake
// stuck writing to it.
bool Settle(SentryCenter* center, int timeout_ms = kWait) {
    // Each poll blocks for at most about 10 ms, and between polls qWaitFor runs the event loop,
    // which lets the fake's output be read. Returns false if the queue is still busy at the
    // time-out.
    return QTest::qWaitFor([center] { return center->WaitForIdle(10); }, timeout_ms);
}

int NumberOf(const QJsonObject& record) {
    // A missing number gives -1, which no test posts, so it cannot be mistaken for event 0.
    return PropertiesOf(record).value("n").toInt(-1);
}

}  // namespace

class TestSentryCenter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { log_ = std::make_unique<test::MessageLog>(); }

    // Each test and data row gets its own folder, settings and fake. The fake is not started here,
    // Serve() does that, and the queue folder is only named, not created.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        settings_ = std::make_shared<Settings>();
        settings_->dir = dir_->filePath("sentry_data_base");
        fake_ = std::make_unique<FakeProcess>();
        log_->Clear();
    }

    // A center from Opened() is local to its test and already destroyed here, even when a check
    // ended the test early, so the folder is removed after its queue has ended.
    void cleanup() {
        fake_.reset();
        settings_.reset();
        dir_.reset();
    }

    // Two separate answers are tested: valid means the text parses as a DSN, allowed means events
    // may be sent there. That takes https, or http to this machine.
    void dsn_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("https") << "https://k1@reports.example.com/9" << true << true
                               << "https://reports.example.com/api/9/envelope/";
        // The part of the path before the project stays in front of /api: /relay/42 becomes
        // /relay/api/42/envelope/. The user part, here key and secret, does not appear in the
        // endpoint.
        QTest::newRow("https with path and port") << "https://k1:s2@example.com:8443/relay/42" << true << true
                                                  << "https://example.com:8443/relay/api/42/envelope/";
        QTest::newRow("http to 127.0.0.1") << "http://k1@127.0.0.1:9000/9" << true << true
                                           << "http://127.0.0.1:9000/api/9/envelope/";
        QTest::newRow("http to ::1") << "http://k1@[::1]:9000/9" << true << true << "http://[::1]:9000/api/9/envelope/";
        QTest::newRow("http to localhost") << "http://k1@localhost/9" << true << true
                                           << "http://localhost/api/9/envelope/";
        // Parses well but is not allowed, because plain http would leave this machine. The LAN row
        // below shows that a private network is no exception.
        QTest::newRow("http elsewhere") << "http://k1@reports.example.com/9" << true << false << "";
        QTest::newRow("http to a LAN address") << "http://k1@192.168.1.10/9" << true << false << "";
        QTest::newRow("no key") << "https://reports.example.com/9" << false << false << "";
        QTest::newRow("no project") << "https://k1@reports.example.com/" << false << false << "";
        QTest::newRow("other scheme") << "ftp://k1@reports.example.com/9" << false << false << "";
        QTest::newRow("query") << "https://k1@reports.example.com/9?x=1" << false << false << "";
        QTest::newRow("empty") << "" << false << false << "";
    }

    void dsn() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, allowed);
        QFETCH(QString, endpoint);
        const ReportDsn dsn = ReportDsn::Parse(text);
        QCOMPARE(dsn.IsValid(), valid);
        QCOMPARE(dsn.IsAllowed(), allowed);
        // Rows that are not allowed have no endpoint or header to compare.
        if (allowed) {
            QCOMPARE(dsn.EnvelopeUrl().toString(), endpoint);
            QVERIFY(dsn.AuthHeader().startsWith("Sentry sentry_version=7, "));
            QVERIFY(dsn.AuthHeader().contains("sentry_key=k1"));
            QVERIFY(!dsn.Origin().contains("k1"));
        }
    }

    void eventContent_data() {
        QTest::addColumn<int>("tracking_id");
        QTest::addColumn<QVariantMap>("extras");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("properties");  // compact JSON
        // Bool, int, double and float stay JSON values, while 64-bit and unsigned integers become
        // strings: qint64 7 arrives as "7". Keys keep their trailing space. 0.25 and 1.5 are exact
        // in binary, so the text comparison has no rounding to deal with. The expected keys are in
        // sorted order, as QJsonObject writes them.
        QTest::newRow("types") << int(SentryEvent::TRACK_EXPORT_FILE)
                               << QVariantMap{{"is_successful", true},
                                              {"rendering_times", 3},
                                              {"ratio", 0.25},
                                              {"gain", 1.5f},
                                              {"how_many_font_use ", qint64(12345678901)},
                                              {"using_time", qint64(7)},
                                              {"unsigned", 5u},
                                              {"file_name ", QStringLiteral("a.wav")}}
                               << "export_file"
                               << QByteArray(R"({"file_name ":"a.wav","gain":1.5,"how_many_font_use ":"12345678901",)"
                                             R"("is_successful":true,"ratio":0.25,"rendering_times":3,"unsigned":"5",)"
                                             R"("using_time":"7"})");
        // With no extras the context is still sent, as an empty object.
        QTest::newRow("no extras") << int(SentryEvent::TRACK_LAUNCH) << QVariantMap() << "launch_vynoa3"
                                   << QByteArray("{}");
        // An id with no known name is not dropped: the event goes out with an empty message and
        // its extras.
        QTest::newRow("unknown tracking id") << 9 << QVariantMap{{"k", false}} << "" << QByteArray(R"({"k":false})");
        QTest::newRow("Chinese") << int(SentryEvent::TRACK_IMPORT_AUDIO)
                                 << QVariantMap{{"which_failed_reason", QStringLiteral("音频加载错误")},
                                                {"is_successful", false}}
                                 << "import_audio"
                                 << QByteArray(R"({"is_successful":false,"which_failed_reason":"音频加载错误"})");
    }

    void eventContent() {
        QFETCH(int, tracking_id);
        QFETCH(QVariantMap, extras);
        QFETCH(QString, message);
        QFETCH(QByteArray, properties);
        // Serve() must come before Opened(), since it stores the DSN that the center reads when it
        // opens.
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        auto center = Opened();
        center->PostEvent(Usage(tracking_id, extras));
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));
        // The fake reports a request before the client has dealt with the answer. Only an idle
        // queue shows whether the event's file was removed, which the last check depends on.
        QVERIFY(Settle(center.get(), kWait));

        const QJsonObject record = Requests(*fake_).at(0);
        QVERIFY(record.value("valid").toBool());
        QCOMPARE(record.value("method").toString(), "POST");
        QCOMPARE(record.value("path").toString(), "/api/9/envelope/");
        QCOMPARE(record.value("content_type").toString(), "application/x-sentry-envelope");
        QVERIFY(record.value("auth").toString().contains(QStringLiteral("sentry_key=") + kKey));
        const QJsonObject event = EventOf(record);
        QCOMPARE(event.value("message").toString(), message);
        QCOMPARE(event.value("level").toString(), "info");
        QCOMPARE(event.value("release").toString(), "Vynoa 3@3.1.4");
        // The id stands both in the envelope's header and in the event itself, and the two must
        // agree; damagedQueueFilesDropped shows that a stored file where they differ is thrown
        // away.
        QCOMPARE(event.value("event_id").toString(),
                 record.value("header").toObject().value("event_id").toString());
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(event.value("event_id").toString()).hasMatch());
        // No user was set on this path; removeUserForgetsUser covers the case where one was.
        QVERIFY(!event.contains("user"));
        QCOMPARE(QJsonDocument(PropertiesOf(record)).toJson(QJsonDocument::Compact), properties);
        QCOMPARE(event.value("contexts").toObject().keys(), QStringList{"context_property"});
        // Taken by the service: nothing left in the folder.
        QVERIFY(ReportStore(settings_->dir).Pending().isEmpty());
    }

    // The process's queue as start-up opens it: the DSN from the settings
    // store, the folder in the data folder; rendering's finish reaches it
    // through the program's services.
    void programQueueSendsFinishedRendering() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        // This folder is not the test's temporary one, so events left there by an earlier run
        // would be sent first and take the place of request 0.
        QVERIFY(QDir(FileUtils::GetSentryDatabaseDir()).removeRecursively());
        QTemporaryDir settings_dir;
        ModelProvider* hub = ModelProvider::GetInstance();
        hub->Init({test::SettingsIn(settings_dir.path())});
        // Must be stored before KIND_INIT is posted, because opening is when the program's queue
        // reads its address.
        hub->SetValue(SETTING_GROUP_APP, SETTING_KEY_REPORT_DSN, settings_->dsn);

        SentryCenter* center = SentryCenter::GetInstance();
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        RenderingServices::ForProgram().PostFinishRendering(
            WRStatisticsPlugin::FinishEventExtras(false, QStringLiteral("合成失败"), {"b", "a"}, 2500));
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));
        QVERIFY(Settle(center, kWait));
        // This center belongs to the process and outlives the test, so it is closed here: events
        // posted later are dropped until another KIND_INIT.
        center->PostEvent(SentryEvent(SentryEvent::KIND_CLOSE));
        QVERIFY(Settle(center, kWait));
        hub->SlRelease();
        // Deferred deletions normally wait for an event loop. Running them now finishes the hub's
        // release while settings_dir still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QJsonObject record = Requests(*fake_).at(0);
        QVERIFY(record.value("auth").toString().contains(QStringLiteral("sentry_key=") + kKey));
        QCOMPARE(EventOf(record).value("message").toString(), "finish_rendering");
        QCOMPARE(QJsonDocument(PropertiesOf(record)).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"how_long_rendering ":"2.50","is_successful":false,"which_failed_reason":"合成失败",)"
                            R"("which_font":"a-b"})"));
        QVERIFY(ReportStore(FileUtils::GetSentryDatabaseDir()).Pending().isEmpty());
    }

    // Only the order within one thread is fixed; how the two threads' events interleave is left
    // open. For each thread the test keeps the index it expects next, so a swapped, repeated or
    // lost event breaks the sequence.
    void orderFromTwoThreads() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        auto center = Opened();
        constexpr int kEach = 25;
        QVERIFY(test::RunConcurrently(2, [&](int thread) {
            for (int i = 0; i < kEach; ++i) {
                center->PostEvent(Usage(SentryEvent::TRACK_IMPORT_MIDI, {{"thread", thread}, {"i", i}}));
            }
        }));
        QVERIFY(fake_->WaitForLines("request ", 2 * kEach, kWait));
        QVERIFY(Settle(center.get(), kWait));
        QList<int> next = {0, 0};
        for (const QJsonObject& record : Requests(*fake_)) {
            const QJsonObject properties = PropertiesOf(record);
            const int thread = properties.value("thread").toInt();
            QCOMPARE(properties.value("i").toInt(), next[thread]);
            ++next[thread];
        }
        // Without this, events missing from the end of a thread's sequence would go unnoticed.
        QCOMPARE(next, (QList<int>{kEach, kEach}));
    }

    void refusedAddressSendsNothing_data() {
        QTest::addColumn<QString>("dsn");
        // A well-formed DSN that is refused for its host, against a text in the next row that does
        // not parse at all. Both end the same way.
        QTest::newRow("http to another host") << QStringLiteral("http://%1@192.0.2.10:%2/9");
        QTest::newRow("not an address") << QStringLiteral("%1 port %2");
    }

    void refusedAddressSendsNothing() {
        QFETCH(QString, dsn);
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        // Replaces the address Serve() stored, before the center opens and reads it.
        settings_->dsn = dsn.arg(QLatin1String(kKey)).arg(fake_->Port());
        auto center = Opened();
        center->PostEvent(Numbered(1));
        center->PostEvent(Numbered(2));
        QVERIFY(Settle(center.get(), kWait));
        // One warning for two events: the refusal is reported once, not per event.
        QCOMPARE(log_->Lines(QtWarningMsg, "report address refused").size(), 1);
        QVERIFY(!log_->Lines(QtWarningMsg, "report address refused").constFirst().contains(kKey));
        // Events for a refused address are not kept for later either, unlike those that fail in
        // sending.
        QVERIFY(ReportStore(settings_->dir).Pending().isEmpty());
        QVERIFY(fake_->Lines("request ").isEmpty());
    }

    void untrustedCertificateSendsNothing() {
        // Passing arguments makes Serve() build an https DSN, so the client meets a certificate
        // from the test CA that it has not been told to trust.
        QVERIFY2(Serve({"--tls", kTlsDir + "/server_cert.pem", kTlsDir + "/server_key.pem"}), qPrintable(fake_->Error()));
        auto center = Opened();
        center->PostEvent(Numbered(1));
        QVERIFY(Settle(center.get(), kWait));
        QVERIFY(fake_->WaitForLines("tls_error ", 1, kWait));  // the client hung up in the handshake
        QVERIFY(fake_->Lines("request ").isEmpty());
        QCOMPARE(ReportStore(settings_->dir).Pending().size(), 1);  // kept for later

        // Trusting the test CA, the next start sends what waited.
        {
            // The center is running and may read the settings at this moment, so the change is
            // made under the lock.
            QMutexLocker lock(&settings_->mutex);
            settings_->extra_ca_file = kTlsDir + "/test_ca.pem";
        }
        // A second KIND_INIT without a close reads the settings again and tries the waiting
        // events; no new event is needed to set them going.
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));
        QVERIFY(Settle(center.get(), kWait));
        QCOMPARE(NumberOf(Requests(*fake_).at(0)), 1);
        QVERIFY(ReportStore(settings_->dir).Pending().isEmpty());
    }

    // A kept event is tried again later. 400 and 413 drop it just as success does, so an event the
    // service rejects cannot block those behind it. 429, 302 and the 5xx replies leave it in the
    // folder; a redirect does not count as delivered.
    void statusDecidesWhatStays_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("200") << 200 << false;
        QTest::newRow("202") << 202 << false;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("413") << 413 << false;
        QTest::newRow("429") << 429 << true;
        QTest::newRow("302") << 302 << true;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("503") << 503 << true;
    }

    void statusDecidesWhatStays() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        // Set before the center opens, so that the first attempt already gets this status.
        QVERIFY(fake_->Command("default " + QByteArray::number(status)));
        auto center = Opened();
        center->PostEvent(Numbered(1));
        QVERIFY(Settle(center.get(), kWait));
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));
        QCOMPARE(ReportStore(settings_->dir).Pending().size(), kept ? 1 : 0);
    }

    void eventsSurviveRestart() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        QVERIFY(fake_->Command("default 503"));
        {
            auto center = Opened();
            for (int i = 0; i < 3; ++i) {
                center->PostEvent(Numbered(i));
            }
            QVERIFY(Settle(center.get(), kWait));
        }
        // Each event retried the oldest first, and stopped at its failure.
        QVERIFY(fake_->WaitForLines("request ", 3, kWait));
        // Posting 0, 1 and 2 makes three attempts, each starting with event 0 and ending at its
        // 503. So there are three requests, and all of them carry 0.
        for (const QJsonObject& record : Requests(*fake_)) {
            QCOMPARE(NumberOf(record), 0);
        }
        const QStringList waiting = ReportStore(settings_->dir).Pending();
        QCOMPARE(waiting.size(), 3);
        for (const QString& path : waiting) {
            // Owner read and write, nothing for group and others.
            QCOMPARE(int(QFileInfo(path).permissions() & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }

        QVERIFY(fake_->Command("default 200"));
        auto restarted = Opened();
        // Three failed attempts from before the restart plus one request for each of the three
        // stored events.
        QVERIFY(fake_->WaitForLines("request ", 6, kWait));
        QVERIFY(Settle(restarted.get(), kWait));
        const QList<QJsonObject> records = Requests(*fake_);
        QCOMPARE(records.size(), 6);
        QCOMPARE((QList<int>{NumberOf(records[3]), NumberOf(records[4]), NumberOf(records[5])}),
                 (QList<int>{0, 1, 2}));
        QVERIFY(ReportStore(settings_->dir).Pending().isEmpty());
    }

    // Files in the queue folder that are not whole envelopes of ours (a
    // damaged disk, a stray file) are dropped unsent; good ones around them
    // still go, in order.
    void damagedQueueFilesDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString id = ReportEnvelope::NewEventId();
        // A valid envelope from which the rows below derive their damage, so each differs from a
        // good file in one respect.
        const QByteArray good = ReportEnvelope::Pack(
            id, ReportEnvelope::BuildEvent(Numbered(5), id, QDateTime::currentDateTimeUtc(), {}));
        QTest::newRow("truncated") << good.left(good.size() - 10);
        QTest::newRow("one byte more") << good + "x";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("hello\nworld\n{}\n");
        QByteArray other_id = good;
        // The last occurrence of the id is the one inside the event, after the header's. The
        // replacement has the same 32 characters, so lengths still fit and only the mismatch can
        // give the file away.
        other_id.replace(int(good.lastIndexOf(id.toLatin1())), id.size(), QByteArray(32, 'f'));
        QTest::newRow("event id differs") << other_id;
    }

    void damagedQueueFilesDropped() {
        QFETCH(QByteArray, bytes);
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        // init() only names the folder. The files are put there before the queue opens, as if left
        // by an earlier run.
        QVERIFY(QDir().mkpath(settings_->dir));
        const QString id = ReportEnvelope::NewEventId();
        const QByteArray good = ReportEnvelope::Pack(
            id, ReportEnvelope::BuildEvent(Numbered(1), id, QDateTime::currentDateTimeUtc(), {}));
        const QDir folder(settings_->dir);
        const auto write = [&](const char* name, const QByteArray& content) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        // The numbered names set the order: the damaged file comes first, so a queue that stopped
        // at it would never reach the good one.
        QVERIFY(write("00000000000000000001.envelope", bytes));
        QVERIFY(write("00000000000000000002.envelope", good));

        auto center = Opened();
        center->PostEvent(Numbered(2));
        QVERIFY(fake_->WaitForLines("request ", 2, kWait));
        QVERIFY(Settle(center.get(), kWait));
        const QList<QJsonObject> records = Requests(*fake_);
        // Two requests, the good file and the new event: the damaged one never reached the
        // service.
        QCOMPARE(records.size(), 2);
        QCOMPARE(NumberOf(records[0]), 1);
        QCOMPARE(NumberOf(records[1]), 2);
        QCOMPARE(log_->Count(QtWarningMsg, "is not an event; dropped"), 1);
        QVERIFY(ReportStore(settings_->dir).Pending().isEmpty());
    }

    void closeDropsEventsUntilInit() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        auto center = MakeCenter(settings_);
        // Uses MakeCenter() and not Opened(), since the first event has to arrive before the queue
        // is opened. Of the four numbered events, 0 and 2 fall in closed stretches, so only 1 and
        // 3 are sent.
        center->PostEvent(Numbered(0));  // before the first init
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        center->PostEvent(Numbered(1));
        center->PostEvent(SentryEvent(SentryEvent::KIND_CLOSE));
        center->PostEvent(Numbered(2));
        center->PostEvent(SentryEvent(2));  // no such kind
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        center->PostEvent(Numbered(3));
        QVERIFY(Settle(center.get(), kWait));
        QVERIFY(fake_->WaitForLines("request ", 2, kWait));
        const QList<QJsonObject> records = Requests(*fake_);
        QCOMPARE(records.size(), 2);
        QCOMPARE(NumberOf(records[0]), 1);
        QCOMPARE(NumberOf(records[1]), 3);
    }

    void removeUserForgetsUser() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        // Drives the client directly, without a SentryCenter. The user is attached when an event
        // is captured, so RemoveUser() affects the second event and leaves the first as it was.
        ReportClient client;
        client.Open({Dsn("http", fake_->Port()), QString(), settings_->dir});
        client.SetUser({{"id", "13800000000"}});
        client.Capture(Numbered(1));
        client.RemoveUser();
        client.Capture(Numbered(2));
        QVERIFY(fake_->WaitForLines("request ", 2, kWait));
        const QList<QJsonObject> records = Requests(*fake_);
        QCOMPARE(EventOf(records[0]).value("user").toObject().value("id").toString(), "13800000000");
        QVERIFY(!EventOf(records[1]).contains("user"));
    }

    void folderBounds() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        QVERIFY(fake_->Command("default 503"));
        auto center = Opened();
        // Five more than the folder may hold: events 0 to 4 are pushed out and 5 is the oldest
        // left, which the checks on the first and last number sent confirm.
        for (int i = 0; i < ReportStore::kMaxFiles + 5; ++i) {
            center->PostEvent(Numbered(i));
        }
        // Longer than elsewhere because each post leads to another failed attempt on top of the
        // file work.
        QVERIFY(Settle(center.get(), kWait * 4));
        QCOMPARE(ReportStore(settings_->dir).Pending().size(), ReportStore::kMaxFiles);

        // The newest 200 go out, oldest first, once the service takes them.
        QVERIFY(fake_->Command("default 200"));
        // The failed attempts are in the fake's output as well. Skipping this many records leaves
        // the requests made after the service began to accept.
        const qsizetype before = fake_->Lines("request ").size();
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        QVERIFY(fake_->WaitForLines("request ", int(before) + ReportStore::kMaxFiles, kWait * 4));
        QVERIFY(Settle(center.get(), kWait * 4));
        const QList<QJsonObject> sent = Requests(*fake_).mid(before);
        QCOMPARE(sent.size(), ReportStore::kMaxFiles);
        QCOMPARE(NumberOf(sent.first()), 5);
        QCOMPARE(NumberOf(sent.last()), ReportStore::kMaxFiles + 4);

        // The byte bound: large events push the oldest out.
        QVERIFY(fake_->Command("default 503"));
        // Each event is a little over 100 KiB with its envelope. Fifteen exceed the byte bound
        // long before the file bound, and ten are left.
        const QString big(100 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 15; ++i) {
            center->PostEvent(Usage(SentryEvent::TRACK_EXPORT_FILE, {{"n", i}, {"blob", big}}));
        }
        // One larger than the whole bound is dropped alone.
        center->PostEvent(Usage(SentryEvent::TRACK_EXPORT_FILE, {{"blob", QString(1100 * 1024, 'y')}}));
        QVERIFY(Settle(center.get(), kWait * 4));
        const QStringList waiting = ReportStore(settings_->dir).Pending();
        qint64 bytes = 0;
        for (const QString& path : waiting) {
            bytes += QFileInfo(path).size();
        }
        QVERIFY2(bytes <= ReportStore::kMaxBytes, qPrintable(QString::number(bytes)));
        // Also shows that the oversized event pushed nothing out: ten files remain and a single
        // warning was logged for it.
        QCOMPARE(waiting.size(), 10);
        QCOMPARE(log_->Count(QtWarningMsg, "larger than the report folder's bound"), 1);
    }

    void postReturnsAtOnceWhileServiceStalls() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        QVERIFY(fake_->Command("stall"));
        auto center = Opened();
        center->PostEvent(Numbered(0));
        // Posting must start only once the queue's thread is stuck in a send; otherwise the loop
        // would be timed against an idle queue.
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));  // the queue now waits on the service
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= 50; ++i) {
            center->PostEvent(Numbered(i));
        }
        // A poster that waited for the service would need 10 s per event.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(fake_->Command("release"));
        // Lets the queue work through the 51 events before the center and the fake go away.
        QVERIFY(Settle(center.get(), kWait * 2));
    }

    void destructorWaitsAtMost2000ms() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        QVERIFY(fake_->Command("stall"));
        auto center = Opened();
        center->PostEvent(Numbered(0));
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));
        // Event 0 was written to the folder before its send began, while event 1 is still only a
        // waiting task. That difference decides what is left at the end.
        center->PostEvent(Numbered(1));  // waits behind the stalled send
        QElapsedTimer clock;
        clock.start();
        center.reset();
        const qint64 waited = clock.elapsed();
        // The lower limit shows that the destructor did give the running send time; returning at
        // once would pass the upper limit alone.
        QVERIFY2(waited >= 1500, qPrintable(QString::number(waited)));
        // The bound plus the scheduling of a loaded machine.
        QVERIFY2(waited < SentryCenter::kExitWaitMs + 1000, qPrintable(QString::number(waited)));
        // The event being sent stays for the next start; the task not started
        // was dropped before it wrote anything.
        QCOMPARE(ReportStore(settings_->dir).Pending().size(), 1);
    }

    // The program's end: the send under way ends unanswered, nothing more
    // goes out (no request, no proxy lookup), what is posted from then on
    // is written to the folder, and the queue's thread is done at once. The
    // next start sends it all, oldest first.
    void endHoldsSendingUntilTheNextStart() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        QVERIFY(fake_->Command("stall"));
        auto center = Opened();
        center->PostEvent(Numbered(0));
        QVERIFY(fake_->WaitForLines("request ", 1, kWait));  // held by the service
        center->HoldSending();
        center->PostEvent(Numbered(1));
        center->PostEvent(Numbered(2));
        QElapsedTimer clock;
        clock.start();
        // Unlike the bounded wait in the destructor, this reports whether the queue finished. The
        // generous limit should not be used up; the clock below checks that.
        QVERIFY(center->FinishForExit(kWait));
        // Not the 10 s of a request's time-out: the send was cut short.
        QVERIFY2(clock.elapsed() < ReportClient::kRequestTimeoutMs / 2, qPrintable(QString::number(clock.elapsed())));
        // Event 0, whose send was cut off without an answer, and events 1 and 2, written but not
        // sent.
        QCOMPARE(ReportStore(settings_->dir).Pending().size(), 3);
        center.reset();
        QCOMPARE(Requests(*fake_).size(), 1);

        QVERIFY(fake_->Command("release"));
        auto next = Opened();
        // The stalled request plus three new ones. Event 0 reaches the service twice: without an
        // answer the client cannot count it as delivered.
        QVERIFY(fake_->WaitForLines("request ", 4, kWait));
        QVERIFY(Settle(next.get(), kWait));
        const QList<QJsonObject> records = Requests(*fake_).mid(1);
        QCOMPARE(records.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(NumberOf(records[i]), i);
        }
        QVERIFY(ReportStore(settings_->dir).Pending().isEmpty());
    }

    // Held before the first send: the queue opens and writes, but never
    // sends, even what waited in the folder.
    void heldQueueOpensWithoutSending() {
        QVERIFY2(Serve(), qPrintable(fake_->Error()));
        {
            // Puts an event in the folder as an earlier run would have left it; the store is gone
            // again before the center opens there.
            ReportStore store(settings_->dir);
            const QString id = ReportEnvelope::NewEventId();
            QVERIFY(store.Add(ReportEnvelope::Pack(
                id, ReportEnvelope::BuildEvent(Numbered(0), id, QDateTime::currentDateTimeUtc(), {}))));
        }
        auto center = MakeCenter(settings_);
        // Must precede KIND_INIT, because opening would otherwise start sending the waiting event.
        center->HoldSending();
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        center->PostEvent(Numbered(1));
        QVERIFY(center->FinishForExit(kWait));
        // The event from before and the new one: holding stops the sending, not the writing.
        QCOMPARE(ReportStore(settings_->dir).Pending().size(), 2);
        QCOMPARE(fake_->Lines("request ").size(), 0);
    }

private:
    // Starts the fake service (TLS with `args`) and points the DSN at it.
    bool Serve(const QStringList& args = {}) {
        if (!fake_->Start("fake_report_service", args)) {
            return false;
        }
        // The port is known only once the fake has started. The settings are written here without
        // the lock, so call this before a center that uses them exists.
        settings_->dsn = Dsn(args.isEmpty() ? "http" : "https", fake_->Port());
        return true;
    }

    // A queue on the settings, opened.
    std::unique_ptr<SentryCenter> Opened() {
        auto center = MakeCenter(settings_);
        // Opening is itself a queued task, so this may return before it has run. Events the caller
        // posts next stand behind it and are not dropped.
        center->PostEvent(SentryEvent(SentryEvent::KIND_INIT));
        return center;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    // Shared with the config functions of the centers made from it, so it can outlive the reset in
    // cleanup().
    std::shared_ptr<Settings> settings_;
    std::unique_ptr<FakeProcess> fake_;
    std::unique_ptr<test::MessageLog> log_;  // after QTest's handler: made in initTestCase
};

QTEST_GUILESS_MAIN(TestSentryCenter)
#include "test_sentry_center.moc"
