// Responses against the fake REST server: which handlers hear success and
// failure, time-outs, retries, repetitions, authentication, uploads, the
// transport rule on redirects, TLS with and without the test CA, and that no
// reply outlives its request.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "FakeFileContent.h"
#include "FakeRestServer.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/kavu/HttpResponse.h"

using namespace Kavu;
using vynoa::fake::FakeRestServer;

namespace {

constexpr int kWaitMs = 20000;
// The body limit of the limit tests, and what Qt may take off the connection
// past what the response has looked at: one read buffer.
constexpr qint64 kLimit = 1024 * 1024;
constexpr qint64 kReadBuffer = 64 * 1024;

// What the handlers of one request heard, in order.
struct Heard {
    QStringList events;
    QByteArray body;
    QByteArray error_text;
    QNetworkReply::NetworkError error_code = QNetworkReply::NoError;
    int successes = 0;
    int failures = 0;
    bool done = false;
};

// Binds recording handlers of the kinds the program uses.
void Record(HttpRequest& request, Heard* heard) {
    request
        .onSuccess(HandlerBytes([heard](QByteArray body) {
            heard->events << QStringLiteral("finished");
            heard->body = body;
            heard->successes += 1;
            heard->done = true;
        }))
        .onFailed(HandlerBytes([heard](QByteArray text) {
            heard->events << QStringLiteral("error");
            heard->error_text = text;
            heard->failures += 1;
            heard->done = true;
        }))
        .bind(HandleError, QVariant::fromValue(HandlerNetworkError(
                               [heard](QNetworkReply::NetworkError code) { heard->error_code = code; })))
        .bind(HandleTimeout, QVariant::fromValue(HandlerVoid([heard] { heard->events << QStringLiteral("timeout"); })))
        .bind(HandleRetried, QVariant::fromValue(HandlerVoid([heard] { heard->events << QStringLiteral("retried"); })))
        .bind(HandleRepeated,
              QVariant::fromValue(HandlerVoid([heard] { heard->events << QStringLiteral("repeated"); })));
}

}  // namespace

class TestKavuResponse : public QObject {
    Q_OBJECT

private:
    FakeRestServer server_;
    HttpClient client_;

    QString Url(const QString& path) const { return server_.BaseUrl() + path; }

    bool NoReplyLeft(HttpClient& client) {
        // Deleted replies go on the next turns of the event loop.
        for (int i = 0; i < 200 && !client.findChildren<QNetworkReply*>().isEmpty(); ++i) {
            QTest::qWait(10);
        }
        return client.findChildren<QNetworkReply*>().isEmpty();
    }

private slots:
    void initTestCase() { QVERIFY(server_.Start()); }
    void init() { QVERIFY(server_.Reset()); }
    void cleanup() { QVERIFY(NoReplyLeft(client_)); }

    void successReachesOnlyTheSuccessHandlers() {
        Heard heard;
        HttpRequest request = client_.post(Url(QStringLiteral("/chatter/chat")));
        request.bodyWithJson(QJsonObject{{QStringLiteral("chatter"), QStringLiteral("c")},
                                         {QStringLiteral("text"), QStringLiteral("你好")}});
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.events, QStringList({"finished", "repeated"}));
        QCOMPARE(QJsonDocument::fromJson(heard.body).object().value("message").toString(), QStringLiteral("你好"));
        const QJsonArray sent = server_.Requests(QStringLiteral("/chatter/chat"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).toObject().value("body").toString().startsWith("{\n    \""));
    }

    // A reply handler gets the reply before the body is read and owns it.
    void replyHandlerTakesTheReply() {
        QPointer<QNetworkReply> taken;
        QByteArray left_for_bytes = "unset";
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.onSuccess(HandlerReply([&](QNetworkReply* reply) {
                   taken = reply;
                   QVERIFY(reply->bytesAvailable() > 0);
                   reply->readAll();
               }))
            .onSuccess(HandlerBytes([&](QByteArray body) { left_for_bytes = body; }));
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(left_for_bytes != "unset", kWaitMs);
        QCOMPARE(left_for_bytes, QByteArray());
        QTest::qWait(50);
        QVERIFY(taken);  // not deleted by the library
        taken->deleteLater();
    }

    void bodyThatIsNoObjectGivesAnEmptyMap() {
        QVERIFY(server_.Script({{"path", "/version/update"}, {"body", "[1, 2]"}}));
        QVariantMap map{{QStringLiteral("unset"), 1}};
        bool done = false;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.bind(HandleFinished, QVariant::fromValue(HandlerMap([&](QVariantMap m) {
                         map = m;
                         done = true;
                     })));
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(done, kWaitMs);
        QVERIFY(map.isEmpty());
    }

    void httpErrorReachesOnlyTheErrorHandlers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("404") << 404 << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("500") << 500 << int(QNetworkReply::InternalServerError);
        QTest::newRow("401") << 401 << int(QNetworkReply::AuthenticationRequiredError);
    }
    void httpErrorReachesOnlyTheErrorHandlers() {
        QFETCH(int, status);
        QFETCH(int, code);
        QVERIFY(server_.Script({{"path", "/version/update"}, {"status", status}}));
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.events, QStringList({"error", "repeated"}));
        QCOMPARE(int(heard.error_code), code);
        QVERIFY(!heard.error_text.isEmpty());
    }

    void timeoutAbortsAndReportsCancel() {
        QVERIFY(server_.Script({{"path", "/version/update"}, {"delay_ms", 3000}}));
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.timeout(200);
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.events.contains("timeout"), kWaitMs);
        QCOMPARE(heard.events, QStringList({"error", "repeated", "timeout"}));
        QCOMPARE(heard.error_code, QNetworkReply::OperationCanceledError);
        QCOMPARE(heard.failures, 1);
    }

    void retriesThenFailsOnce() {
        QVERIFY(server_.Script({{"path", "/version/update"}, {"status", 503}}));
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.retry(2);
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QTest::qWait(100);
        QCOMPARE(heard.events, QStringList({"retried", "error", "repeated"}));
        QCOMPARE(server_.Requests(QStringLiteral("/version/update")).size(), 3);
    }

    void retryRecoversWhenTheServerDoes() {
        QVERIFY(server_.Script({{"path", "/version/update"}, {"status", 503}, {"times", 1}}));
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.retry(2).timeout(10000);
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.events, QStringList({"retried", "finished", "repeated"}));
        QCOMPARE(server_.Requests(QStringLiteral("/version/update")).size(), 2);
    }

    void repeatsInSequence() {
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/admin/user/singer")));
        request.repeat(3);
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.events.contains("repeated"), kWaitMs);
        QCOMPARE(heard.events, QStringList({"finished", "finished", "finished", "repeated"}));
        QCOMPARE(server_.Requests(QStringLiteral("/admin/user/singer")).size(), 3);
    }

    // A receiver slot without parameters reaches every overload of its kind;
    // since one takes the reply, the reply is then the receiver's.
    void slotWithoutParametersHearsEveryOverload() {
        calls_ = 0;
        HttpRequest request = client_.get(Url(QStringLiteral("/admin/user/singer")));
        request.bind(HandleFinished, QStringLiteral("1countCall()"), QVariant::fromValue<QObject*>(this))
            .bind(HandleHead, QStringLiteral("1countHead()"), QVariant::fromValue<QObject*>(this));
        auto* response = qobject_cast<HttpResponse*>(request.exec());
        QVERIFY(response);
        QPointer<QNetworkReply> reply = response->reply();
        QTRY_COMPARE_WITH_TIMEOUT(calls_, 4, kWaitMs);
        QCOMPARE(heads_, 2);  // head once, in its two overloads
        QTest::qWait(50);
        QVERIFY(reply);
        reply->deleteLater();
    }

    void uploadSendsOneFilePart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("y.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'z'));
        file.close();
        Heard heard;
        qint64 last_sent = 0;
        HttpRequest request = client_.post(Url(QStringLiteral("/diag/upload")));
        request.bodyWithFiles({{QStringLiteral("dump"), path}})
            .bind(HandleUploadProgress,
                  QVariant::fromValue(HandlerProgress([&](qint64 sent, qint64) { last_sent = qMax(last_sent, sent); })));
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.successes, 1);
        const QJsonObject answer = QJsonDocument::fromJson(heard.body).object();
        QCOMPARE(answer.value("name").toString(), QStringLiteral("y.zip"));
        QCOMPARE(answer.value("size").toInt(), 3000);
        QVERIFY2(last_sent > 3000, qPrintable(QString::number(last_sent)));
        const QJsonObject sent = server_.Requests(QStringLiteral("/diag/upload")).at(0).toObject();
        const QString type = sent.value("headers").toObject().value("content-type").toString();
        QVERIFY2(type.startsWith("multipart/form-data;boundary="), qPrintable(type));
        QVERIFY(QByteArray::fromBase64(sent.value("body_base64").toString().toLatin1())
                    .contains("Content-Disposition: form-data; name=\"dump\";filename=\"y.zip\""));
    }

    void uploadOfAMissingFileFailsWithoutSending() {
        Heard heard;
        HttpRequest request = client_.post(Url(QStringLiteral("/diag/upload")));
        request.bodyWithFiles({{QStringLiteral("dump"), QStringLiteral("/nonexistent/dir/x.zip")}});
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.failures, 1);
        QVERIFY(heard.error_text.contains("x.zip"));
        QCOMPARE(server_.Requests(QStringLiteral("/diag/upload")).size(), 0);
    }

    void redirectsFollowTheTransportRule_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        QTest::newRow("loopback") << "/admin/user/singer" << true;
        QTest::newRow("plain http elsewhere") << "http://192.0.2.1/admin/user/singer" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/x" << false;
    }
    void redirectsFollowTheTransportRule() {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        const QString location = target.startsWith('/') ? Url(target) : target;
        QVERIFY(server_.Script({{"path", "/version/update"}, {"redirect", location}}));
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.timeout(15000);
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.successes, followed ? 1 : 0);
        if (!followed) {
            QVERIFY(heard.error_code == QNetworkReply::InsecureRedirectError ||
                    heard.error_code == QNetworkReply::ProtocolUnknownError);
        }
    }

    // A reply body past the request's limit fails the request like a
    // network failure: an announced length before the body is read, an
    // unannounced (chunked) body when it passes the limit. The bytes taken
    // off the connection stay within the limit and one read buffer.
    void bodyPastTheLimitFails_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::newRow("4 GiB announced") << QJsonObject{{"stream_bytes", 4294967296.0}};
        QTest::newRow("one byte past, announced") << QJsonObject{{"stream_bytes", double(kLimit + 1)}};
        QTest::newRow("endless chunked") << QJsonObject{{"chunked", true}};
        QTest::newRow("one byte past, chunked") << QJsonObject{{"chunked", true}, {"stream_bytes", double(kLimit + 1)}};
        QTest::newRow("error page, endless") << QJsonObject{{"status", 500}, {"chunked", true}};
    }
    void bodyPastTheLimitFails() {
        QFETCH(QJsonObject, script);
        script.insert("path", "/version/update");
        QVERIFY(server_.Script(script));
        Heard heard;
        qint64 received = 0;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        request.maxBodySize(kLimit).stallTimeout(3000).retry(2).bind(
            HandleDownloadProgress,
            QVariant::fromValue(HandlerProgress([&received](qint64 got, qint64) { received = qMax(received, got); })));
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QTest::qWait(50);
        QCOMPARE(heard.successes, 0);
        QCOMPARE(heard.failures, 1);
        QCOMPARE(heard.error_code, QNetworkReply::UnknownContentError);
        QVERIFY(heard.error_text.contains("limit"));
        QVERIFY2(received <= kLimit + kReadBuffer, QByteArray::number(received).constData());
        QVERIFY(!heard.events.contains("retried"));  // the same body would come again
        QCOMPARE(server_.Requests(QStringLiteral("/version/update")).size(), 1);
    }

    // A body of exactly the limit arrives whole, announced or chunked, in
    // large or small chunks, although nothing reads it before its end; so
    // does a body larger than a read buffer the request sets, without a
    // limit. A handler taking the reply reads it whole from the reply; a
    // handler of readyRead reads what it likes as it comes, and the rest
    // reaches the body handlers.
    void wholeBodyArrives_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<qint64>("limit");        // 0: none
        QTest::addColumn<qint64>("read_buffer");  // -1: the request's default
        QTest::addColumn<QString>("reader");      // "body", "reply", or "readyRead <bytes each time>"
        const QJsonObject announced{{"stream_bytes", double(kLimit)}};
        const QJsonObject chunked{{"chunked", true}, {"stream_bytes", double(kLimit)}};
        QJsonObject small_chunks = chunked;
        small_chunks.insert("chunk_bytes", 1000);
        QTest::newRow("at the limit, announced") << announced << kLimit << qint64(-1) << "body";
        QTest::newRow("at the limit, chunked") << chunked << kLimit << qint64(-1) << "body";
        QTest::newRow("at the limit, chunked, to a reply handler") << chunked << kLimit << qint64(-1) << "reply";
        QTest::newRow("at the limit, in small chunks") << small_chunks << kLimit << qint64(-1) << "body";
        QTest::newRow("read buffer, announced") << announced << qint64(0) << qint64(16 * 1024) << "body";
        QTest::newRow("read buffer, chunked") << chunked << qint64(0) << qint64(16 * 1024) << "body";
        QTest::newRow("read buffer, chunked, to a reply handler")
            << chunked << qint64(0) << qint64(16 * 1024) << "reply";
        QTest::newRow("read buffer, partly read as it comes")
            << chunked << qint64(0) << qint64(16 * 1024) << "readyRead 1000";
        QTest::newRow("at the limit, read as it comes") << chunked << kLimit << qint64(-1) << "readyRead 1048576";
        // A redirect's own body is no part of the reply's: it is read and
        // dropped by Qt, whatever its size.
        QTest::newRow("at the limit, after a redirect with a body")
            << QJsonObject{{"redirect", "/files/r.bin?size=1048576"}, {"stream_bytes", double(kLimit)}}
            << kLimit << qint64(-1) << "body";
    }
    void wholeBodyArrives() {
        QFETCH(QJsonObject, script);
        QFETCH(qint64, limit);
        QFETCH(qint64, read_buffer);
        QFETCH(QString, reader);
        script.insert("path", "/version/update");
        QVERIFY(server_.Script(script));
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/version/update")));
        if (limit > 0) {
            request.maxBodySize(limit);
        }
        request.readBufferSize(read_buffer);
        Record(request, &heard);
        QByteArray read_by_handler;  // by the reply handler, or as it came
        if (reader == "reply") {
            request.onSuccess(HandlerReply([&read_by_handler](QNetworkReply* reply) {
                read_by_handler = reply->readAll();
                reply->deleteLater();
            }));
        } else if (reader.startsWith("readyRead ")) {
            const qint64 each_time = reader.section(' ', 1).toLongLong();
            request.bind(HandleReadyRead, QVariant::fromValue(HandlerReply([&read_by_handler, each_time](QNetworkReply* reply) {
                             read_by_handler += reply->read(each_time);
                         })));
        }
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.successes, 1);
        if (reader != "body") {
            QVERIFY(!read_by_handler.isEmpty());
        }
        QCOMPARE(read_by_handler + heard.body, vynoa::fake::FakeFileBytes(0, kLimit));
    }

    void authenticationIsAnsweredOnce_data() {
        QTest::addColumn<int>("times");  // how often the server asks
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("asked once") << 1 << true;
        QTest::newRow("asked again") << 0 << false;
    }
    void authenticationIsAnsweredOnce() {
        QFETCH(int, times);
        QFETCH(bool, succeeds);
        const QString realm = QStringLiteral("realm-%1").arg(QTest::currentDataTag());
        QVERIFY(server_.Script({{"path", "/admin/user/singer"},
                                {"status", 401},
                                {"times", times},
                                {"headers", QJsonObject{{"WWW-Authenticate", QStringLiteral("Basic realm=\"%1\"").arg(realm)}}}}));
        HttpClient client;  // a cache of credentials of its own
        Heard heard;
        int refused = 0;
        HttpRequest request = client.get(Url(QStringLiteral("/admin/user/singer")));
        request.authenticator(QStringLiteral("u"), QStringLiteral("p"))
            .bind(HandleAuthenticationRequireFailed, QVariant::fromValue(HandlerVoid([&] { ++refused; })));
        Record(request, &heard);
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
        QCOMPARE(heard.successes, succeeds ? 1 : 0);
        QCOMPARE(refused, succeeds ? 0 : 1);
        const QJsonArray sent = server_.Requests(QStringLiteral("/admin/user/singer"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).toObject().value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Basic dTpw"));
        QVERIFY(NoReplyLeft(client));
    }

    void blockingRequestReturnsAfterItsHandlers() {
        Heard heard;
        HttpRequest request = client_.get(Url(QStringLiteral("/admin/user/singer")));
        request.block(true);
        Record(request, &heard);
        request.exec();
        QVERIFY(heard.done);
        QCOMPARE(heard.successes, 1);
    }

    void manyRequestsLeaveNoReply() {
        QVERIFY(server_.Script({{"path", "/version/update"}, {"status", 404}}));
        int answered = 0;
        for (int i = 0; i < 150; ++i) {
            const QString path = i % 3 == 0 ? QStringLiteral("/version/update") : QStringLiteral("/admin/user/singer");
            HttpRequest request = client_.get(Url(path));
            request.onSuccess(HandlerBytes([&](QByteArray) { ++answered; }))
                .onFailed(HandlerBytes([&](QByteArray) { ++answered; }));
            if (i % 5 == 0) {
                request.onSuccess(HandlerReply([](QNetworkReply* reply) { reply->deleteLater(); }))
                    .onFailed(HandlerReply([](QNetworkReply* reply) { reply->deleteLater(); }));
            }
            request.exec();
        }
        QTRY_COMPARE_WITH_TIMEOUT(answered, 150, 60000);
        QVERIFY(NoReplyLeft(client_));
        QVERIFY(client_.findChildren<HttpResponse*>().isEmpty());
    }

    void tlsNeedsTheTestCa() {
        FakeRestServer tls({FakeRestServer::TestCertFile(), FakeRestServer::TestKeyFile(), QString()});
        QVERIFY(tls.Start());
        for (const bool trusted : {false, true}) {
            HttpClient client;
            if (trusted) {
                QVERIFY(client.addCaCertificates(FakeRestServer::TestCaFile()));
            }
            Heard heard;
            HttpRequest request = client.get(tls.BaseUrl() + QStringLiteral("/admin/user/singer"));
            Record(request, &heard);
            request.exec();
            QTRY_VERIFY_WITH_TIMEOUT(heard.done, kWaitMs);
            QCOMPARE(heard.successes, trusted ? 1 : 0);
            if (!trusted) {
                QCOMPARE(heard.error_code, QNetworkReply::SslHandshakeFailedError);
            }
            QVERIFY(NoReplyLeft(client));
        }
        QVERIFY(!HttpClient().addCaCertificates(QStringLiteral("/nonexistent.pem")));
    }

public slots:
    void countCall() { ++calls_; }
    void countHead() { ++heads_; }

private:
    int calls_ = 0;
    int heads_ = 0;
};

QTEST_MAIN(TestKavuResponse)
#include "test_kavu_response.moc"
