// Request builder: defaults, headers, the three bodies, the verb table, the
// transport rule and what exec leaves in the builder. No request leaves the
// machine here.
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QUrlQuery>

#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/kavu/HttpResponse.h"

using namespace Kavu;

class TestKavuRequest : public QObject {
    Q_OBJECT

private slots:
    void getHasTheDefaults() {
        HttpClient client;
        const HttpRequest request = client.get(QStringLiteral("http://127.0.0.1:1/a/b?x=1&y=%20z"));
        QCOMPARE(request.operation(), 2);
        QCOMPARE(request.client(), &client);
        QCOMPARE(request.url().path(), QStringLiteral("/a/b"));
        QCOMPARE(QUrlQuery(request.url()).queryItemValue(QStringLiteral("y")), QStringLiteral(" z"));
        QCOMPARE(request.bodyType(), int(BodyRaw));
        QCOMPARE(request.body().toByteArray(), QByteArray());
        QCOMPARE(request.timeoutMs(), -1);
        QCOMPARE(request.retryCount(), 0);
        QCOMPARE(request.repeatCount(), 1);
        QCOMPARE(request.authenticationLimitValue(), 1);
        QCOMPARE(request.readBufferSizeValue(), qint64(-1));
        QVERIFY(!request.isDownload());
        QVERIFY(request.isResume());
        QVERIFY(request.isSecureTransport());
        QVERIFY(request.reply() == nullptr);
        QCOMPARE(client.post(QStringLiteral("http://127.0.0.1:1/")).operation(), 4);
    }

    void verbTable_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("verb");
        QTest::newRow("head") << 1 << "HEAD";
        QTest::newRow("get") << 2 << "GET";
        QTest::newRow("put") << 3 << "PUT";
        QTest::newRow("post") << 4 << "POST";
        QTest::newRow("delete has none") << 5 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void verbTable() {
        QFETCH(int, operation);
        QFETCH(QString, verb);
        QCOMPARE(HttpClient::operationName(operation), verb);
    }

    void operationWithoutVerbSendsNothing() {
        HttpClient client;
        bool called = false;
        HttpRequest request(&client, 5, QStringLiteral("http://127.0.0.1:1/"));
        request.onFailed(HandlerBytes([&](QByteArray) { called = true; }));
        QVERIFY(request.exec() == nullptr);
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QVERIFY(client.findChildren<QNetworkReply*>().isEmpty());
    }

    // The address a request logs keeps its secrets out.
    void loggedAddressIsMasked() {
        HttpClient client;
        HttpRequest request(&client, 5, QStringLiteral("http://u:pw-1@127.0.0.1:1/?access_token=tk-1&x=2"));
        QTest::ignoreMessage(QtDebugMsg, "Request Url Report：http://u:***@127.0.0.1:1/?access_token=***&x=2");
        QTest::ignoreMessage(QtDebugMsg, "Url: [http://u:***@127.0.0.1:1/?access_token=***&x=2]; Method: [] not support!");
        QVERIFY(request.exec() == nullptr);
    }

    void formFieldsAccumulateInKeyOrder() {
        HttpClient client;
        HttpRequest request = client.post(QStringLiteral("http://127.0.0.1:1/"));
        request.bodyWithForm({{QStringLiteral("b"), 2}}).bodyWithForm({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}});
        QCOMPARE(request.body().toString(), QStringLiteral("a=1&b=3"));
        QCOMPARE(request.bodyType(), int(BodyForm));
        QCOMPARE(request.networkRequest().header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                 QByteArray("application/x-www-form-urlencoded"));
    }

    // Whatever a value holds, one form decoding gives it back; existing
    // percent escapes travel as they are (the signature relies on it).
    void formValuesSurviveOneDecoding_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("json") << R"({"a":"b c","d":[1,2]})" << R"({"a":"b c","d":[1,2]})";
        QTest::newRow("delimiters") << "x&y=z" << "x&y=z";
        QTest::newRow("plus") << "1+1" << "1+1";
        QTest::newRow("escaped base64") << "ab%2Bc%2F%3D" << "ab+c/=";
        QTest::newRow("chinese") << "歌手" << "歌手";
    }
    void formValuesSurviveOneDecoding() {
        QFETCH(QString, value);
        QFETCH(QString, decoded);
        HttpClient client;
        HttpRequest request = client.post(QStringLiteral("http://127.0.0.1:1/"));
        request.bodyWithForm({{QStringLiteral("k"), value}});
        QByteArray text = request.body().toString().toUtf8();
        QVERIFY(text.startsWith("k="));
        text = text.mid(2).replace('+', ' ');
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(text)), decoded);
    }

    void jsonBodyIsIndented() {
        HttpClient client;
        HttpRequest request = client.post(QStringLiteral("http://127.0.0.1:1/"));
        request.bodyWithJson(QJsonObject{{QStringLiteral("k"), 1}});
        QCOMPARE(request.body().toByteArray(), QByteArray("{\n    \"k\": 1\n}\n"));
        QCOMPARE(request.networkRequest().header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                 QByteArray("application/json"));
        request.bodyWithForm({{QStringLiteral("a"), 1}});
        QCOMPARE(request.bodyType(), int(BodyForm));
        QCOMPARE(request.networkRequest().header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                 QByteArray("application/x-www-form-urlencoded"));
    }

    void filePartsAccumulate() {
        HttpClient client;
        HttpRequest request = client.post(QStringLiteral("http://127.0.0.1:1/"));
        request.bodyWithFiles({{QStringLiteral("dump"), QStringLiteral("/a/x.zip")}})
            .bodyWithFiles({{QStringLiteral("log"), QStringLiteral("/b/y.txt")},
                            {QStringLiteral("dump"), QStringLiteral("/a/z.zip")}});
        const auto files = request.body().value<QMap<QString, QString>>();
        QCOMPARE(request.bodyType(), int(BodyFiles));
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.value(QStringLiteral("dump")), QStringLiteral("/a/z.zip"));
    }

    void headersAreText() {
        HttpClient client;
        HttpRequest request = client.get(QStringLiteral("http://127.0.0.1:1/"));
        request.header(QStringLiteral("n"), 5)
            .header(QStringLiteral("cut"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"))
            .headers({{QStringLiteral("m"), QStringLiteral("歌")}, {QStringLiteral("n"), 6}});
        QCOMPARE(request.networkRequest().rawHeader("n"), QByteArray("6"));
        QCOMPARE(request.networkRequest().rawHeader("cut"), QByteArray("ab"));
        QCOMPARE(request.networkRequest().rawHeader("m"), QString::fromUtf8("歌").toUtf8());
    }

    void handlersKeepTheirKindAndOrder() {
        HttpClient client;
        HttpRequest request = client.get(QStringLiteral("http://127.0.0.1:1/"));
        request.onSuccess(HandlerBytes([](QByteArray) {}))
            .onSuccess(HandlerReply([](QNetworkReply*) {}))
            .onFailed(HandlerBytes([](QByteArray) {}))
            .bind(HandleHead, QStringLiteral("1onHead()"), QVariant::fromValue<QObject*>(this));
        QCOMPARE(request.handlers().value(HandleFinished).size(), 2);
        QCOMPARE(request.handlers().value(HandleFinished).at(0).first,
                 QString::fromLatin1(QMetaType::fromType<HandlerBytes>().name()));
        QCOMPARE(request.handlers().value(HandleFinished).at(1).first,
                 QString::fromLatin1(QMetaType::fromType<HandlerReply>().name()));
        QCOMPARE(request.handlers().value(HandleError).size(), 1);
        QCOMPARE(request.handlers().value(HandleHead).at(0).first, QStringLiteral("1onHead()"));
    }

    void transportRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.com/x" << "" << true << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << "" << true << true;
        QTest::newRow("http loopback range") << "http://127.5.0.1/x" << "" << true << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:80/x" << "" << true << true;
        QTest::newRow("http localhost") << "http://LocalHost/x" << "" << true << true;
        QTest::newRow("http elsewhere") << "http://api.example.com/x" << "" << true << false;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.com/x" << "" << true << false;
        QTest::newRow("http elsewhere, public file") << "http://cdn.example.com/x" << "" << false << true;
        QTest::newRow("file scheme") << "file:///etc/passwd" << "" << false << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << "" << true << false;
        QTest::newRow("down to http loopback") << "http://127.0.0.1/x" << "https://api.example.com/" << true
                                               << false;
    }
    void transportRule() {
        QFETCH(QString, url);
        QFETCH(QString, from);
        QFETCH(bool, secure);
        QFETCH(bool, allowed);
        HttpClient client;
        HttpRequest request = client.get(url);
        request.secureTransport(secure);
        QCOMPARE(request.transportAllowed(QUrl(url), QUrl(from)), allowed);
    }

    // The client's TLS settings reach the builder; verification stays on.
    void execKeepsVerificationAndLeavesTheBuilderWithoutReply() {
        HttpClient client;
        HttpRequest request = client.get(QStringLiteral("http://api.example.com/never"));
        QSignalSpy failed(this, &TestKavuRequest::failedSignal);
        request.bind(HandleError, QVariant::fromValue(HandlerNetworkError(
                                      [this](QNetworkReply::NetworkError code) { emit failedSignal(code); })));
        QObject* response = request.exec();
        QVERIFY(response != nullptr);
        const QSslConfiguration ssl = request.networkRequest().sslConfiguration();
        QVERIFY(ssl.peerVerifyMode() != QSslSocket::VerifyNone);
        QCOMPARE(ssl.protocol(), QSsl::TlsV1_2OrLater);
        QVERIFY(request.reply() == nullptr);
        // Plain http to a host on the network is refused without a connection.
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ConnectionRefusedError);
        QTRY_VERIFY(client.findChildren<QNetworkReply*>().isEmpty());
    }

signals:
    void failedSignal(QNetworkReply::NetworkError code);
};

QTEST_MAIN(TestKavuRequest)
#include "test_kavu_request.moc"
