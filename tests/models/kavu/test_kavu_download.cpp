// Downloads against the fake REST server: fresh, resumed, restarted when the
// server ignores or refuses ranges, found complete, cut short, refused, an
// unwritable file, a name announced by the server, cancelling while probing,
// a probe that reads no body, a silent server that ends the download while it
// is still probing. The file appears at its path only when complete. The
// answers on the wire: well-formed ones arrive, malformed ones are refused and
// nothing encoded is stored; chunk extensions cost no memory, and chunk framing
// counts against the limit; credentials stay with their origin; the
// application proxy is used.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "FakeFileContent.h"
#include "FakeRestServer.h"
#include "models/kavu/CurlMulti.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpRequest.h"
#include "models/kavu/HttpResponse.h"
#include "support/ProcessMemory.h"

using namespace Kavu;
using vynoa::fake::FakeFileBytes;
using vynoa::fake::FakeRestServer;

namespace {

constexpr int kWaitMs = 30000;

struct Outcome {
    bool finished = false;
    bool failed = false;
    bool reply_was_null = false;
    QStringList errors;
    QList<QPair<qint64, qint64>> progress;
    QString file_finished;
    QString name_changed;
    bool Done() const { return finished || failed; }
};

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A plain-TCP origin on 127.0.0.1 that answers each GET on any of its
// connections with "answer to <target>" (a Content-Length body, the
// connection kept), and writes bytes of the test's on the last connection
// when asked: an answer nobody asked for, bytes past a body.
class RawOrigin : public QObject {
public:
    bool Listen() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const int index = static_cast<int>(connections_.size());
                connections_.append(socket);
                requests_.append(QStringList());
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { Answer(socket, index); });
            }
        });
        return server_.listen(QHostAddress::LocalHost);
    }
    QString Url(const QString& target) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(target);
    }
    int Connections() const { return static_cast<int>(connections_.size()); }
    // The targets asked for on each connection, in order.
    QList<QStringList> Requests() const { return requests_; }
    // Writes the bytes on the last connection; true once they have left.
    bool SendOnLastConnection(const QByteArray& bytes) {
        if (connections_.isEmpty() || !connections_.last()) {
            return false;
        }
        QTcpSocket* socket = connections_.last();
        return socket->write(bytes) == bytes.size() && socket->flush() && socket->bytesToWrite() == 0;
    }

private:
    void Answer(QTcpSocket* socket, int index) {
        QByteArray& pending = pending_[index];
        pending += socket->readAll();
        qsizetype end = -1;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> request_line = pending.left(pending.indexOf("\r\n")).split(' ');
            pending.remove(0, end + 4);
            const QByteArray target = request_line.value(1);
            requests_[index].append(QString::fromLatin1(target));
            const QByteArray body = "answer to " + target;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> connections_;
    QList<QStringList> requests_;
    QHash<int, QByteArray> pending_;
};

}  // namespace

class TestKavuDownload : public QObject {
    Q_OBJECT

private:
    FakeRestServer server_;
    HttpClient client_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString Url(const QString& name, qint64 size) const {
        return server_.BaseUrl() + QStringLiteral("/files/%1?size=%2").arg(name).arg(size);
    }
    QString Path(const QString& name) const { return dir_->filePath(name); }

    // The plain server, or (tls) a TLS one started into `tls_server` whose CA
    // the client trusts; null when it did not start.
    FakeRestServer* Server(bool tls, std::unique_ptr<FakeRestServer>* tls_server) {
        if (!tls) {
            return &server_;
        }
        *tls_server = std::make_unique<FakeRestServer>(
            FakeRestServer::Options{FakeRestServer::TestCertFile(), FakeRestServer::TestKeyFile(), QString()});
        const bool started = (*tls_server)->Start() && client_.addCaCertificates(FakeRestServer::TestCaFile());
        return started ? tls_server->get() : nullptr;
    }

    // Starts the download and waits for its end; null when it did not end.
    // `configure` adds to the request (limits, clocks) before it is sent.
    HttpResponse* Download(const QString& url, const QString& path, Outcome* outcome, bool wait = true,
                           const std::function<void(HttpRequest&)>& configure = {}) {
        HttpRequest request = client_.get(url);
        request.attribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy)
            .download(path)
            .onSuccess(HandlerReply([outcome](QNetworkReply* reply) {
                outcome->finished = true;
                outcome->reply_was_null = reply == nullptr;
                if (reply) {
                    reply->deleteLater();
                }
            }))
            .bind(HandleDownloadFileError, QVariant::fromValue(HandlerString([outcome](QString text) {
                      outcome->failed = true;
                      outcome->errors << text;
                  })))
            .bind(HandleDownloadFileProgress, QVariant::fromValue(HandlerProgress([outcome](qint64 got, qint64 total) {
                      outcome->progress.append({got, total});
                  })))
            .bind(HandleDownloadFileFinished,
                  QVariant::fromValue(HandlerString([outcome](QString file) { outcome->file_finished = file; })))
            .bind(HandleDownloadFileNameChanged,
                  QVariant::fromValue(HandlerString([outcome](QString name) { outcome->name_changed = name; })));
        if (configure) {
            configure(request);
        }
        auto* response = qobject_cast<HttpResponse*>(request.exec());
        if (wait) {
            // The callers check the outcome, an unfinished one included.
            static_cast<void>(QTest::qWaitFor([outcome] { return outcome->Done(); }, kWaitMs));
            QTest::qWait(50);  // a second report would come now
        }
        return response;
    }

    // The real (non-probe) requests to a file path, with their Range header;
    // `probed`: the first was the probe (a file was on disk).
    QStringList RangesSent(const QString& name, bool probed = true) {
        QStringList ranges;
        const QJsonArray sent = server_.Requests(QStringLiteral("/files/") + name);
        for (qsizetype i = probed ? 1 : 0; i < sent.size(); ++i) {
            ranges << sent.at(i).toObject().value("headers").toObject().value("range").toString();
        }
        return ranges;
    }

private slots:
    void initTestCase() { QVERIFY(server_.Start()); }
    void init() {
        QVERIFY(server_.Reset());
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        QTRY_VERIFY(client_.findChildren<QNetworkReply*>().isEmpty());
        QTRY_VERIFY(client_.findChildren<HttpResponse*>().isEmpty());
    }

    void freshDownload() {
        Outcome outcome;
        Download(Url("a.bin", 300000), Path("a.bin"), &outcome);
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.failed);
        QCOMPARE(ReadFile(Path("a.bin")), FakeFileBytes(0, 300000));
        QVERIFY(!QFile::exists(Path("a.bin.part")));
        QCOMPARE(outcome.file_finished, Path("a.bin"));
        // Nothing on disk: no probe, one request.
        QCOMPARE(RangesSent("a.bin", false), QStringList({""}));
        QVERIFY(!outcome.progress.isEmpty());
        QVERIFY(outcome.progress.first().first > 0);
        QCOMPARE(outcome.progress.last(), qMakePair(qint64(300000), qint64(300000)));
    }

    // A partial file is continued when the server answers the range; the
    // file it left at the path itself (an older version wrote there) too.
    void resumesAPartialFile_data() {
        QTest::addColumn<QString>("left_as");
        QTest::newRow("partial file") << ".part";
        QTest::newRow("file at the path") << "";
    }
    void resumesAPartialFile() {
        QFETCH(QString, left_as);
        QVERIFY(WriteFile(Path("b.bin") + left_as, FakeFileBytes(0, 1000)));
        Outcome outcome;
        Download(Url("b.bin", 5000), Path("b.bin"), &outcome);
        QVERIFY(outcome.finished);
        QCOMPARE(RangesSent("b.bin"), QStringList({"bytes=1000-"}));
        QCOMPARE(ReadFile(Path("b.bin")), FakeFileBytes(0, 5000));
        QVERIFY(outcome.progress.first().first > 1000);
        QCOMPARE(outcome.progress.last(), qMakePair(qint64(5000), qint64(5000)));
        QVERIFY(!QFile::exists(Path("b.bin.part")));
    }

    // A server that ignores the range (200 with the whole file) or refuses
    // ranges: the partial file starts over instead of growing a wrong tail.
    void startsOverWithoutRanges_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("range_sent");
        QTest::newRow("range ignored") << "ignore" << "bytes=1000-";
        QTest::newRow("Accept-Ranges: none") << "none" << "";
    }
    void startsOverWithoutRanges() {
        QFETCH(QString, mode);
        QFETCH(QString, range_sent);
        QVERIFY(server_.Script({{"path", "/files/c.bin"}, {"range", mode}}));
        QVERIFY(WriteFile(Path("c.bin.part"), QByteArray(1000, 'x')));
        QVERIFY(WriteFile(Path("c.bin"), QByteArray("old version")));
        Outcome outcome;
        Download(Url("c.bin", 5000), Path("c.bin"), &outcome);
        QVERIFY(outcome.finished);
        QCOMPARE(RangesSent("c.bin"), QStringList({range_sent}));
        QCOMPARE(ReadFile(Path("c.bin")), FakeFileBytes(0, 5000));
        QCOMPARE(outcome.progress.last(), qMakePair(qint64(5000), qint64(5000)));
    }

    void partialFileLongerThanTheFileStartsOver() {
        QVERIFY(WriteFile(Path("d.bin.part"), QByteArray(6000, 'x')));
        Outcome outcome;
        Download(Url("d.bin", 5000), Path("d.bin"), &outcome);
        QVERIFY(outcome.finished);
        QCOMPARE(RangesSent("d.bin"), QStringList({""}));
        QCOMPARE(ReadFile(Path("d.bin")), FakeFileBytes(0, 5000));
    }

    // A file of the announced length is taken as complete: the handlers
    // hear the completion, no real request follows.
    void completeFileIsNotFetchedAgain_data() {
        QTest::addColumn<QString>("left_as");
        QTest::newRow("at the path") << "";
        QTest::newRow("partial file") << ".part";
    }
    void completeFileIsNotFetchedAgain() {
        QFETCH(QString, left_as);
        QVERIFY(WriteFile(Path("e.bin") + left_as, FakeFileBytes(0, 4000)));
        Outcome outcome;
        Download(Url("e.bin", 4000), Path("e.bin"), &outcome);
        QVERIFY(outcome.finished);
        QVERIFY(outcome.reply_was_null);
        QCOMPARE(outcome.file_finished, Path("e.bin"));
        using Progress = QList<QPair<qint64, qint64>>;
        QCOMPARE(outcome.progress, Progress({{4000, 4000}}));
        QCOMPARE(server_.Requests(QStringLiteral("/files/e.bin")).size(), 1);
        QCOMPARE(ReadFile(Path("e.bin")), FakeFileBytes(0, 4000));
        QVERIFY(!QFile::exists(Path("e.bin.part")));
    }

    void cutShortKeepsThePartialFileForLater() {
        // Every answer is cut (the network layer may send a GET again by
        // itself when a connection closes early).
        QVERIFY(server_.Script({{"path", "/files/f.bin"}, {"drop_after", 70000}}));
        Outcome outcome;
        Download(Url("f.bin", 200000), Path("f.bin"), &outcome);
        QVERIFY(outcome.failed);
        QVERIFY(!outcome.finished);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY(!QFile::exists(Path("f.bin")));
        QCOMPARE(ReadFile(Path("f.bin.part")), FakeFileBytes(0, 70000));

        QVERIFY(server_.Reset());
        Outcome again;
        Download(Url("f.bin", 200000), Path("f.bin"), &again);
        QVERIFY(again.finished);
        QCOMPARE(RangesSent("f.bin").last(), QStringLiteral("bytes=70000-"));
        QCOMPARE(ReadFile(Path("f.bin")), FakeFileBytes(0, 200000));
    }

    void emptyFileCompletes() {
        Outcome outcome;
        Download(Url("g.bin", 0), Path("g.bin"), &outcome);
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.failed);
        QVERIFY(QFileInfo(Path("g.bin")).isFile());
        QCOMPARE(QFileInfo(Path("g.bin")).size(), qint64(0));
    }

    void missingFileFails() {
        QVERIFY(server_.Script({{"path", "/files/h.bin"}, {"status", 404}, {"body", "no such file"}}));
        Outcome outcome;
        Download(Url("h.bin", 100), Path("h.bin"), &outcome);
        QVERIFY(outcome.failed);
        QVERIFY(!outcome.finished);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY(!QFile::exists(Path("h.bin")));
        QVERIFY(!QFile::exists(Path("h.bin.part")));
    }

    // An error page longer than the download's read buffer ends the
    // download with the server's answer (not its stall time-out), with and
    // without a size limit; an endless one ends at the limit.
    void longErrorPageFailsWithItsStatus_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<double>("page");  // bytes; 0: endless
        QTest::addColumn<QString>("told");
        QTest::newRow("no limit") << qint64(0) << 600000.0 << "Not Found";
        QTest::newRow("limit") << qint64(10 * 1024 * 1024) << 600000.0 << "Not Found";
        QTest::newRow("endless, limit") << qint64(1024 * 1024) << 0.0 << "limit";
    }
    void longErrorPageFailsWithItsStatus() {
        QFETCH(qint64, limit);
        QFETCH(double, page);
        QFETCH(QString, told);
        QJsonObject script{{"path", "/files/e.bin"}, {"status", 404}, {"chunked", true}};
        if (page > 0) {
            script.insert("stream_bytes", page);
        }
        QVERIFY(server_.Script(script));
        Outcome outcome;
        Download(Url("e.bin", 100), Path("e.bin"), &outcome, true, [limit](HttpRequest& request) {
            request.stallTimeout(15000);
            if (limit > 0) {
                request.maxBodySize(limit);
            }
        });
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY2(outcome.errors.at(0).contains(told), qPrintable(outcome.errors.at(0)));
        QVERIFY(!QFile::exists(Path("e.bin.part")));
    }

    void unwritableFileFailsOnce() {
        const QString path = Path("no-such-folder/i.bin");
        Outcome outcome;
        Download(Url("i.bin", 200000), path, &outcome);
        QVERIFY(outcome.failed);
        QVERIFY(!outcome.finished);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY2(outcome.errors.first().contains("Non-Writable"), qPrintable(outcome.errors.first()));
        QVERIFY(!QFile::exists(path + ".part"));
    }

    // Without a path, the name the server announces is used, reduced to a
    // plain file name in the working folder.
    void announcedNameStaysInTheFolder_data() {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.zip" << "report.zip";
        QTest::newRow("quoted") << "\"report.zip\"" << "report.zip";
        QTest::newRow("climbing") << "../../evil.zip" << "evil.zip";
        QTest::newRow("dots") << ".." << "j.bin";
    }
    void announcedNameStaysInTheFolder() {
        QFETCH(QString, announced);
        QFETCH(QString, expected);
        QVERIFY(server_.Script({{"path", "/files/j.bin"}, {"filename", announced}}));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        Outcome outcome;
        Download(Url("j.bin", 100), QString(), &outcome);
        QDir::setCurrent(previous);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.name_changed, expected);
        QCOMPARE(ReadFile(Path(expected)), FakeFileBytes(0, 100));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList({expected}));
    }

    void cancelWhileProbing() {
        QVERIFY(server_.Script({{"path", "/files/k.bin"}, {"delay_ms", 5000}, {"times", 1}}));
        QVERIFY(WriteFile(Path("k.bin.part"), FakeFileBytes(0, 10)));  // a probe is sent
        Outcome outcome;
        HttpResponse* response = Download(Url("k.bin", 100), Path("k.bin"), &outcome, false);
        QVERIFY(response);
        QTRY_COMPARE_WITH_TIMEOUT(server_.Requests(QStringLiteral("/files/k.bin")).size(), 1, kWaitMs);
        QVERIFY(response->reply() == nullptr);
        response->abort();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.Done(), kWaitMs);
        QVERIFY(outcome.failed);
        QTest::qWait(300);
        QCOMPARE(server_.Requests(QStringLiteral("/files/k.bin")).size(), 1);
        QVERIFY(!QFile::exists(Path("k.bin")));
    }

    void cancelWhileDownloading() {
        QVERIFY(server_.Script({{"path", "/files/l.bin"}, {"delay_ms", 3000}, {"times", 2}}));
        Outcome outcome;
        QPointer<HttpResponse> response = Download(Url("l.bin", 100), Path("l.bin"), &outcome, false);
        QTRY_VERIFY_WITH_TIMEOUT(response && response->reply() != nullptr, kWaitMs);
        response->abort();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.Done(), kWaitMs);
        QVERIFY(outcome.failed);
        QVERIFY(!outcome.finished);
        QVERIFY(!QFile::exists(Path("l.bin")));
    }

    // A download past its limit stops and leaves no file: announced (only
    // the probe is sent), unannounced (as it passes the limit); so does one
    // that stalls. A file of exactly the limit arrives.
    void boundedDownload_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("at the limit") << QJsonObject() << qint64(200000) << true;
        QTest::newRow("announced past the limit") << QJsonObject() << qint64(200001) << false;
        QTest::newRow("endless chunked") << QJsonObject{{"chunked", true}} << qint64(0) << false;
        QTest::newRow("stalls") << QJsonObject{{"stall_after", 70000}} << qint64(150000) << false;
        QTest::newRow("stalls before its first byte") << QJsonObject{{"stall_after", 0}} << qint64(150000) << false;
    }
    void boundedDownload() {
        QFETCH(QJsonObject, script);
        QFETCH(qint64, size);
        QFETCH(bool, arrives);
        script.insert("path", "/files/b.bin");
        QVERIFY(server_.Script(script));
        // A partial file of an earlier try goes too.
        QVERIFY(WriteFile(Path("b.bin.part"), FakeFileBytes(0, 1000)));
        Outcome outcome;
        QElapsedTimer clock;
        clock.start();
        Download(Url("b.bin", size), Path("b.bin"), &outcome, true,
                 [](HttpRequest& request) { request.maxBodySize(200000).stallTimeout(400); });
        QVERIFY(outcome.Done());
        QCOMPARE(outcome.finished, arrives);
        QCOMPARE(outcome.errors.size(), arrives ? 0 : 1);
        QVERIFY(!QFile::exists(Path("b.bin.part")));
        QCOMPARE(QFile::exists(Path("b.bin")), arrives);
        for (const auto& [got, total] : outcome.progress) {
            QVERIFY(got <= 200000);
        }
        if (QByteArray(QTest::currentDataTag()).startsWith("announced")) {
            QCOMPARE(server_.Requests(QStringLiteral("/files/b.bin")).size(), 1);  // the probe
        }
        if (QByteArray(QTest::currentDataTag()).startsWith("stalls")) {
            QVERIFY(clock.elapsed() < 10000);
        }
    }

    // The probe reads no body: an endless error page answered to it is left
    // at its head (the server stops writing it within a few of its slices),
    // and the real request brings the file.
    void probeReadsNoBody() {
        QVERIFY(server_.Script({{"path", "/files/p.bin"}, {"status", 500}, {"chunked", true}, {"times", 1}}));
        QVERIFY(WriteFile(Path("p.bin.part"), FakeFileBytes(0, 10)));  // a probe is sent
        Outcome outcome;
        Download(Url("p.bin", 1000), Path("p.bin"), &outcome);
        QVERIFY(outcome.finished);
        QCOMPARE(ReadFile(Path("p.bin")), FakeFileBytes(0, 1000));
        QJsonObject probe;
        auto ended = [&] {
            probe = server_.Transfers(QStringLiteral("/files/p.bin")).at(0).toObject();
            return probe.value("state") != "waiting" && probe.value("state") != "running";
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), kWaitMs);
        constexpr double kFewSlices = 8 * 1024 * 1024;  // an endless page read for 30 s: hundreds of MiB
        QVERIFY2(probe.value("sent").toDouble() < kFewSlices, qPrintable(probe.value("sent").toVariant().toString()));
    }

    // A server silent from the start ends the download once its stall
    // time-out, or its time-out, has passed since the download began: no
    // real request follows the probe (not a second wait after the first).
    void silentServerEndsTheDownloadWhileProbing_data() {
        QTest::addColumn<int>("stall_ms");
        QTest::addColumn<int>("timeout_ms");
        QTest::newRow("stall time-out") << 500 << -1;
        QTest::newRow("time-out") << -1 << 800;
    }
    void silentServerEndsTheDownloadWhileProbing() {
        QFETCH(int, stall_ms);
        QFETCH(int, timeout_ms);
        QVERIFY(server_.Script({{"path", "/files/s.bin"}, {"delay_ms", 60000}}));
        QVERIFY(WriteFile(Path("s.bin.part"), FakeFileBytes(0, 10)));
        Outcome outcome;
        Download(Url("s.bin", 100), Path("s.bin"), &outcome, true,
                 [=](HttpRequest& request) { request.stallTimeout(stall_ms).timeout(timeout_ms); });
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.errors.size(), 1);
        QCOMPARE(server_.Requests(QStringLiteral("/files/s.bin")).size(), 1);
        QVERIFY(!QFile::exists(Path("s.bin")));
        // A stalled download leaves no partial file; one that ran out of
        // time keeps it for a later resume.
        QCOMPARE(QFile::exists(Path("s.bin.part")), stall_ms < 0);
        QVERIFY(server_.Reset());  // the delayed answer is not waited for
    }

    void redirectFromHttpsToHttpIsRefused() {
        FakeRestServer tls({FakeRestServer::TestCertFile(), FakeRestServer::TestKeyFile(), QString()});
        QVERIFY(tls.Start());
        QVERIFY(client_.addCaCertificates(FakeRestServer::TestCaFile()));
        QVERIFY(tls.Script({{"path", "/files/m.bin"}, {"redirect", Url("m.bin", 100)}}));
        Outcome outcome;
        Download(tls.BaseUrl() + QStringLiteral("/files/m.bin?size=100"), Path("m.bin"), &outcome);
        QVERIFY(outcome.failed);
        QVERIFY(!QFile::exists(Path("m.bin")));
        QCOMPARE(server_.Requests(QStringLiteral("/files/m.bin")).size(), 0);

        // Over https all the way it works.
        Outcome secure;
        Download(tls.BaseUrl() + QStringLiteral("/files/n.bin?size=100"), Path("n.bin"), &secure);
        QVERIFY(secure.finished);
        QCOMPARE(ReadFile(Path("n.bin")), FakeFileBytes(0, 100));
    }

    // Answers as a server may send them, on the wire. libcurl frames them
    // and refuses most malformed ones; the head check refuses what it lets
    // through. A refused answer leaves no file, and at most what came of its
    // body before the fault in the partial file; nothing is stored encoded.
    void answersOnTheWire_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("file");     // null: refused
        QTest::addColumn<QByteArray>("partial");  // what a refused one leaves; null: nothing
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
        const QByteArray none;
        QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\nhello" << QByteArray("hello") << none;
        QTest::newRow("length, more bytes after it") << ok + "Content-Length: 2\r\n\r\nhello" << QByteArray("he")
                                                     << none;
        QTest::newRow("repeated length") << ok + "Content-Length: 3, 3\r\n\r\nabc" << QByteArray("abc") << none;
        QTest::newRow("chunked, extensions, trailers")
            << chunked + "3;x=y\r\nabc\r\n0002\r\nde\r\n0\r\nX-Trailer: 1\r\n\r\n" << QByteArray("abcde") << none;
        QTest::newRow("until the close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nall of it") << QByteArray("all of it")
                                         << none;
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nz" << QByteArray("z") << none;
        QTest::newRow("bare line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 1\n\nq") << QByteArray("q")
                                        << none;

        QTest::newRow("chunk size 0x5") << chunked + "0x5\r\nhello\r\n0\r\n\r\n" << none << none;
        QTest::newRow("white space before the first header") << ok + " Content-Length: 5\r\n\r\nhello" << none
                                                             << none;
        QTest::newRow("folded header line") << ok + "X-A: 1\r\n continued\r\nContent-Length: 5\r\n\r\nhello" << none
                                            << none;
        QTest::newRow("bare CR in a header value") << ok + "X-A: a\rb\r\nContent-Length: 5\r\n\r\nhello" << none
                                                   << none;
        QTest::newRow("NUL in a header value")
            << ok + QByteArrayLiteral("X-A: a\0b\r\nContent-Length: 5\r\n\r\nhello") << none << none;
        QTest::newRow("Transfer-Encoding: gzip")
            << ok + "Transfer-Encoding: gzip\r\n\r\n" + QByteArray::fromBase64("H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA==")
            << none << none;
        QTest::newRow("Transfer-Encoding: chunked, gzip")
            << ok + "Transfer-Encoding: chunked, gzip\r\n\r\n" +
                   QByteArray::fromBase64("H4sIAAAAAAACAzPl5cpIzcnJ5+Uy4OXi5QIAbT4nGQ8AAAA=")
            << none << none;
        QTest::newRow("Transfer-Encoding: gzip, chunked")
            << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n19\r\n" +
                   QByteArray::fromBase64("H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA==") + "\r\n0\r\n\r\n"
            << none << none;
        QTest::newRow("lengths that differ") << ok + "Content-Length: 3\r\nContent-Length: 5\r\n\r\nhello" << none
                                             << none;
        QTest::newRow("length beside chunked") << ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                           "5\r\nhello\r\n0\r\n\r\n"
                                               << none << none;
        QTest::newRow("negative length") << ok + "Content-Length: -1\r\n\r\nhello" << none << none;
        QTest::newRow("header without a name") << ok + ": x\r\nContent-Length: 5\r\n\r\nhello" << none << none;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << none << none;
        QTest::newRow("bad status") << QByteArray("HTTP/1.1 2x0 OK\r\nContent-Length: 1\r\n\r\nx") << none << none;
        QTest::newRow("protocol switch") << QByteArray("HTTP/1.1 101 Switching\r\n\r\nhello") << none << none;
        QTest::newRow("head cut short") << ok + "Content-Le" << none << none;
        QByteArray long_head = ok;
        while (long_head.size() <= 64 * 1024) {
            long_head += "X-Filler: " + QByteArray(1000, 'b') + "\r\n";
        }
        QTest::newRow("head past its bound") << long_head + "Content-Length: 1\r\n\r\nx" << none << none;
        // Fields by the thousand, each of its own name: within the bound they
        // are taken, past it refused.
        QByteArray many_fields = ok;
        for (int i = 0; many_fields.size() < 60 * 1024; ++i) {
            many_fields += "F" + QByteArray::number(i) + ":\r\n";
        }
        QTest::newRow("thousands of fields") << many_fields + "Content-Length: 1\r\n\r\nm" << QByteArray("m") << none;
        QByteArray endless_fields = ok;
        for (int i = 0; i < 100000; ++i) {
            endless_fields += "F" + QByteArray::number(i) + ":\r\n";
        }
        QTest::newRow("100,000 fields") << endless_fields + "Content-Length: 1\r\n\r\nm" << none << none;
        QTest::newRow("negative chunk") << chunked + "-5\r\nhello\r\n0\r\n\r\n" << none << none;
        QTest::newRow("cut short") << ok + "Content-Length: 10\r\n\r\nabc" << none << QByteArray("abc");
        QTest::newRow("chunk cut short") << chunked + "5\r\nab" << none << QByteArray("ab");
        QTest::newRow("chunk without its end") << chunked + "1\r\naX\r\n0\r\n\r\n" << none << QByteArray("a");
    }
    void answersOnTheWire() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, partial);
        QVERIFY(server_.Script({{"path", "/files/w.bin"}, {"raw_base64", QString::fromLatin1(answer.toBase64())}}));
        Outcome outcome;
        Download(Url("w.bin", 1), Path("w.bin"), &outcome);
        QVERIFY(outcome.Done());
        QCOMPARE(outcome.finished, !file.isNull());
        QCOMPARE(outcome.errors.size(), file.isNull() ? 1 : 0);
        QCOMPARE(ReadFile(Path("w.bin")), file.isNull() ? QByteArray("<missing>") : file);
        QCOMPARE(ReadFile(Path("w.bin.part")), partial.isNull() ? QByteArray("<missing>") : partial);
    }

    // A chunked body of 1-byte chunks, each with a 16,000-byte chunk
    // extension, endless: libcurl skips the extensions as they come, the
    // memory stays flat, and the download ends (its framing passes the
    // limit, or its time-out comes).
    void chunkExtensionsStayBounded() {
        constexpr qint64 kMaxPeakGrowthBytes = 32 * 1024 * 1024;
        QVERIFY(server_.Script(
            {{"path", "/files/x.bin"}, {"chunked", true}, {"chunk_bytes", 1}, {"chunk_extension", 16000}}));
        QVERIFY(vynoa::test::ResetPeakResidentSize());
        const qint64 resident = vynoa::test::ProcessStatusBytes("VmRSS");
        QVERIFY(resident > 0);
        Outcome outcome;
        QElapsedTimer clock;
        clock.start();
        Download(Url("x.bin", 0), Path("x.bin"), &outcome, true,
                 [](HttpRequest& request) { request.maxBodySize(10 * 1024 * 1024).stallTimeout(5000).timeout(3000); });
        const qint64 growth = vynoa::test::ProcessStatusBytes("VmHWM") - resident;
        QVERIFY(outcome.failed);
        QVERIFY(!QFile::exists(Path("x.bin")));
        const qint64 body = outcome.progress.isEmpty() ? 0 : outcome.progress.last().first;
        qInfo("ended after %lld ms with %lld body bytes (%lld bytes of chunk framing); peak resident size grew by "
              "%lld bytes",
              qint64(clock.elapsed()), body, body * (16000 + 5), growth);
        QVERIFY(body > 0);  // it was coming
        QVERIFY2(growth < kMaxPeakGrowthBytes, qPrintable(QString::number(growth)));
        QVERIFY(server_.Reset());
    }

    // Every byte read counts against a download's limit, chunk framing
    // included, over TLS too. A body well under the limit sent in 1-byte
    // chunks, each with a 16,000-byte extension (12.8 GB on the wire), is
    // refused as a body past the limit is, long before the download's
    // time-out, and leaves no partial file; so is a chunk extension longer
    // than the limit, which brings no body byte at all. Honest chunking of a
    // body of exactly the limit arrives.
    void framingCountsAgainstTheLimit_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("body");
        QTest::addColumn<int>("chunk_bytes");
        QTest::addColumn<int>("chunk_extension");
        QTest::addColumn<bool>("refused");
        constexpr qint64 kMiB = 1024 * 1024;
        constexpr qint64 kKiB = 1024;
        QTest::newRow("16 KiB chunks") << false << kMiB << kMiB << 16 * 1024 << 0 << false;
        QTest::newRow("16 KiB chunks, TLS") << true << kMiB << kMiB << 16 * 1024 << 0 << false;
        QTest::newRow("1-byte chunks") << false << 16 * kKiB << 16 * kKiB << 1 << 0 << false;
        QTest::newRow("1-byte chunks, 16,000-byte extensions") << false << kMiB << qint64(800000) << 1 << 16000 << true;
        QTest::newRow("1-byte chunks, 16,000-byte extensions, TLS")
            << true << kMiB << qint64(800000) << 1 << 16000 << true;
        QTest::newRow("an 8 MiB chunk extension") << false << 16 * kKiB << 16 * kKiB << 1 << 8 * 1024 * 1024 << true;
    }
    void framingCountsAgainstTheLimit() {
        QFETCH(bool, tls);
        QFETCH(qint64, limit);
        QFETCH(qint64, body);
        QFETCH(int, chunk_bytes);
        QFETCH(int, chunk_extension);
        QFETCH(bool, refused);
        std::unique_ptr<FakeRestServer> tls_server;
        FakeRestServer* const found = Server(tls, &tls_server);
        QVERIFY(found);
        FakeRestServer& server = *found;
        QVERIFY(server.Script({{"path", "/files/w.bin"},
                               {"chunked", true},
                               {"stream_bytes", double(body)},
                               {"chunk_bytes", chunk_bytes},
                               {"chunk_extension", chunk_extension}}));
        QVERIFY(vynoa::test::ResetPeakResidentSize());
        const qint64 resident = vynoa::test::ProcessStatusBytes("VmRSS");
        Outcome outcome;
        const QPointer<HttpResponse> response =
            Download(server.BaseUrl() + QStringLiteral("/files/w.bin"), Path("w.bin"), &outcome, false,
                     [limit](HttpRequest& request) {
                         request.maxBodySize(limit).timeout(10 * 60 * 1000);  // no clock ends it
                     });
        // One that did not end reports nothing to `outcome` once it is gone.
        const auto cancel = qScopeGuard([&response, &outcome] {
            if (response && !outcome.Done()) {
                response->abort();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.Done(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!response, kWaitMs);  // nothing more is reported
        if (!refused) {
            QVERIFY(outcome.finished);
            QCOMPARE(ReadFile(Path("w.bin")), FakeFileBytes(0, body));
            return;
        }
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY2(outcome.errors.first().contains("passed the limit"), qPrintable(outcome.errors.first()));
        QVERIFY(!QFile::exists(Path("w.bin")));
        QVERIFY(!QFile::exists(Path("w.bin.part")));
        qInfo("refused after %lld body bytes; peak resident size grew by %lld bytes",
              outcome.progress.isEmpty() ? 0 : outcome.progress.last().first,
              vynoa::test::ProcessStatusBytes("VmHWM") - resident);
    }

    // Downloads to one host use their connections again: one after the
    // other they go out on one connection, many at once on no more than
    // the cap of connections to a host; over TLS too.
    void connectionsAreUsedAgain_data() {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("TLS") << true;
    }
    void connectionsAreUsedAgain() {
        QFETCH(bool, tls);
        std::unique_ptr<FakeRestServer> tls_server;
        FakeRestServer* const found = Server(tls, &tls_server);
        QVERIFY(found);
        FakeRestServer& server = *found;
        auto connections = [&server](const QString& prefix) {
            QSet<int> ports;
            for (const QJsonValue& request : server.Requests()) {
                if (request.toObject().value("path").toString().startsWith(prefix)) {
                    ports.insert(request.toObject().value("connection").toInt());
                }
            }
            return ports.size();
        };
        constexpr int kOneAfterTheOther = 8;
        for (int i = 0; i < kOneAfterTheOther; ++i) {
            Outcome outcome;
            const QString name = QStringLiteral("seq%1.png").arg(i);
            Download(server.BaseUrl() + QStringLiteral("/files/%1?size=20000").arg(name), Path(name), &outcome);
            QVERIFY(outcome.finished);
        }
        QCOMPARE(server.Requests().size(), kOneAfterTheOther);
        QCOMPARE(connections("/files/seq"), 1);

        constexpr int kAtOnce = 30;
        std::vector<Outcome> outcomes(kAtOnce);
        for (int i = 0; i < kAtOnce; ++i) {
            const QString name = QStringLiteral("many%1.png").arg(i);
            Download(server.BaseUrl() + QStringLiteral("/files/%1?size=20000").arg(name), Path(name), &outcomes[i],
                     false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.Done(); }),
                                 kWaitMs);
        for (int i = 0; i < kAtOnce; ++i) {
            QVERIFY(outcomes[i].finished);
            QCOMPARE(ReadFile(Path(QStringLiteral("many%1.png").arg(i))), FakeFileBytes(0, 20000));
        }
        const int used = connections("/files/many");
        qInfo("%d downloads at once went out on %d connections", kAtOnce, used);
        QVERIFY2(used <= CurlMulti::kMaxConnectionsPerHost, qPrintable(QString::number(used)));
    }

    // Beyond the places of a host, a download waits for one before anything
    // of it goes out: cancelled while it waits, it fails at once and never
    // reaches the server; the others go on, and a later one gets the place.
    void aDownloadWaitingForItsHostCanBeCancelled() {
        const int places = CurlMulti::kMaxConnectionsPerHost;
        QVERIFY(server_.Script({{"path", "/files/held.bin"}, {"delay_ms", 1500}}));
        std::vector<Outcome> held(places);
        for (int i = 0; i < places; ++i) {
            Download(server_.BaseUrl() + QStringLiteral("/files/held.bin?size=100&n=%1").arg(i),
                     Path(QStringLiteral("held%1.bin").arg(i)), &held[i], false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server_.Requests(QStringLiteral("/files/held.bin")).size(), places, kWaitMs);
        Outcome waiting;
        const QPointer<HttpResponse> response = Download(Url("waits.bin", 100), Path("waits.bin"), &waiting, false);
        Outcome later;
        Download(Url("later.bin", 100), Path("later.bin"), &later, false);
        QVERIFY(!waiting.Done());
        QCOMPARE(server_.Requests(QStringLiteral("/files/waits.bin")).size(), 0);
        response->abort();
        QVERIFY(waiting.failed);  // told at once
        QTRY_VERIFY_WITH_TIMEOUT(later.Done(), kWaitMs);
        QVERIFY(later.finished);
        for (const Outcome& outcome : held) {
            QVERIFY(outcome.finished);
        }
        QCOMPARE(server_.Requests(QStringLiteral("/files/waits.bin")).size(), 0);
        QVERIFY(!QFile::exists(Path("waits.bin")));
    }

    // A download's clocks start when its transfer gets a connection, not
    // when it is asked for: while the host's places are all taken by
    // downloads that trickle their bodies for about three seconds, one more
    // waits longer than its stall time-out (or its time-out) and still
    // arrives, and so do the others.
    void aDownloadWaitingForItsHostKeepsItsClocks_data() {
        QTest::addColumn<int>("stall_ms");
        QTest::addColumn<int>("timeout_ms");
        QTest::addColumn<bool>("resumed");  // a partial file on disk: a probe goes first
        QTest::newRow("stall time-out") << 1000 << -1 << false;
        QTest::newRow("time-out") << -1 << 1500 << false;
        QTest::newRow("stall time-out, probed") << 1000 << -1 << true;
        QTest::newRow("time-out, probed") << -1 << 1500 << true;
    }
    void aDownloadWaitingForItsHostKeepsItsClocks() {
        QFETCH(int, stall_ms);
        QFETCH(int, timeout_ms);
        QFETCH(bool, resumed);
        if (resumed) {
            QVERIFY(WriteFile(Path("waits.bin.part"), FakeFileBytes(0, 10)));
        }
        const int places = CurlMulti::kMaxConnectionsPerHost;
        QVERIFY(server_.Script({{"path", "/files/slow.bin"}, {"rate", 100}}));  // 300 bytes in about 3 s
        std::vector<Outcome> running(places);
        Outcome waiting;
        QList<QPointer<HttpResponse>> responses;
        // Whatever fails, nothing reports to the outcomes once they are gone.
        const auto stop = qScopeGuard([&responses] {
            for (const QPointer<HttpResponse>& response : std::as_const(responses)) {
                if (response) {
                    response->abort();
                }
            }
        });
        for (int i = 0; i < places; ++i) {
            responses << Download(server_.BaseUrl() + QStringLiteral("/files/slow.bin?size=300&n=%1").arg(i),
                                  Path(QStringLiteral("slow%1.bin").arg(i)), &running[i], false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server_.Requests(QStringLiteral("/files/slow.bin")).size(), places, kWaitMs);
        QElapsedTimer clock;
        clock.start();
        responses << Download(Url("waits.bin", 100), Path("waits.bin"), &waiting, false,
                              [=](HttpRequest& request) { request.stallTimeout(stall_ms).timeout(timeout_ms); });
        QTRY_VERIFY_WITH_TIMEOUT(waiting.Done(), kWaitMs);
        const qint64 waited = clock.elapsed();
        QVERIFY2(waiting.finished, qPrintable(waiting.errors.join('\n')));
        QCOMPARE(ReadFile(Path("waits.bin")), FakeFileBytes(0, 100));
        QCOMPARE(server_.Requests(QStringLiteral("/files/waits.bin")).size(), resumed ? 2 : 1);
        qInfo("the waiting download ended after %lld ms", waited);
        QVERIFY2(waited > qMax(stall_ms, timeout_ms), qPrintable(QString::number(waited)));  // it did wait that long
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(running.begin(), running.end(), [](const Outcome& o) { return o.Done(); }), kWaitMs);
        for (int i = 0; i < places; ++i) {
            QVERIFY(running[i].finished);
        }
    }

    // A kept connection with something to read on it carries no request:
    // an answer nobody asked for that came on the idle connection, or bytes
    // past the last body, are never read as the next download's answer. The
    // next download goes out on a new connection (the old one carries
    // nothing more) and stores its own answer; the new one is kept, and
    // looked at in the same way when it is used again.
    void uncleanKeptConnectionsAreNotUsed_data() {
        QTest::addColumn<QByteArray>("idle_bytes");
        QTest::newRow("an answer nobody asked for")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nunwanted");
        QTest::newRow("bytes past the body") << QByteArray("stray bytes");
    }
    void uncleanKeptConnectionsAreNotUsed() {
        QFETCH(QByteArray, idle_bytes);
        RawOrigin origin;
        QVERIFY(origin.Listen());
        Outcome first;
        Download(origin.Url("/one"), Path("one.bin"), &first);
        QVERIFY(first.finished);
        QCOMPARE(ReadFile(Path("one.bin")), QByteArray("answer to /one"));
        QCOMPARE(origin.Connections(), 1);

        QVERIFY(origin.SendOnLastConnection(idle_bytes));
        Outcome second;
        Download(origin.Url("/two"), Path("two.bin"), &second);
        QVERIFY2(second.finished, qPrintable(second.errors.join('\n')));
        QCOMPARE(ReadFile(Path("two.bin")), QByteArray("answer to /two"));

        // The connection made for it is looked at as well when it is used
        // again; a clean one is used again.
        QVERIFY(origin.SendOnLastConnection(idle_bytes));
        Outcome third;
        Download(origin.Url("/three"), Path("three.bin"), &third);
        QVERIFY2(third.finished, qPrintable(third.errors.join('\n')));
        QCOMPARE(ReadFile(Path("three.bin")), QByteArray("answer to /three"));
        Outcome fourth;
        Download(origin.Url("/four"), Path("four.bin"), &fourth);
        QVERIFY2(fourth.finished, qPrintable(fourth.errors.join('\n')));
        QCOMPARE(ReadFile(Path("four.bin")), QByteArray("answer to /four"));
        const QList<QStringList> expected{{"/one"}, {"/two"}, {"/three", "/four"}};
        QCOMPARE(origin.Requests(), expected);
    }

    // A download over TLS verifies its peer: without the CA that signed the
    // server's certificate (the system store alone) it fails and leaves no
    // file; with it the file arrives.
    void downloadOverTlsNeedsItsCa_data() {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("system store only") << false;
        QTest::newRow("test CA added") << true;
    }
    void downloadOverTlsNeedsItsCa() {
        QFETCH(bool, trusted);
        FakeRestServer tls({FakeRestServer::TestCertFile(), FakeRestServer::TestKeyFile(), QString()});
        QVERIFY(tls.Start());
        HttpClient client;
        if (trusted) {
            QVERIFY(client.addCaCertificates(FakeRestServer::TestCaFile()));
        }
        Outcome outcome;
        HttpRequest request = client.get(tls.BaseUrl() + QStringLiteral("/files/v.bin?size=1000"));
        request.download(Path("v.bin"))
            .onSuccess(HandlerReply([&outcome](QNetworkReply* reply) {
                outcome.finished = true;
                reply->deleteLater();
            }))
            .bind(HandleDownloadFileError, QVariant::fromValue(HandlerString([&outcome](QString text) {
                      outcome.failed = true;
                      outcome.errors << text;
                  })));
        request.exec();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.Done(), kWaitMs);
        QCOMPARE(outcome.finished, trusted);
        QCOMPARE(ReadFile(Path("v.bin")), trusted ? FakeFileBytes(0, 1000) : QByteArray("<missing>"));
        QVERIFY(!QFile::exists(Path("v.bin.part")));
        QCOMPARE(tls.Requests().size(), trusted ? 1 : 0);  // nothing was asked of an unverified peer
        QTRY_VERIFY(client.findChildren<QNetworkReply*>().isEmpty());
    }

    // Credentials of a download go no further than their origin: a redirect
    // to another port loses the Authorization and Cookie headers, one on the
    // same origin keeps them.
    void credentialsStayWithTheirOrigin_data() {
        QTest::addColumn<bool>("same_origin");
        QTest::newRow("same origin") << true;
        QTest::newRow("another port") << false;
    }
    void credentialsStayWithTheirOrigin() {
        QFETCH(bool, same_origin);
        FakeRestServer other;
        QVERIFY(other.Start());
        FakeRestServer& target = same_origin ? server_ : other;
        QVERIFY(server_.Script(
            {{"path", "/files/o.bin"}, {"redirect", target.BaseUrl() + QStringLiteral("/files/t.bin?size=100")}}));
        Outcome outcome;
        Download(Url("o.bin", 100), Path("o.bin"), &outcome, true, [](HttpRequest& request) {
            request.header(QStringLiteral("Authorization"), QStringLiteral("Bearer secret"))
                .header(QStringLiteral("Cookie"), QStringLiteral("session=secret"));
        });
        QVERIFY2(outcome.finished, qPrintable(outcome.errors.join(QStringLiteral(" | "))));
        QCOMPARE(ReadFile(Path("o.bin")), FakeFileBytes(0, 100));
        // The real request (the probe carries no header of the caller's).
        const QJsonObject sent = server_.Requests(QStringLiteral("/files/o.bin")).last().toObject();
        QCOMPARE(sent.value("headers").toObject().value("authorization").toString(), QStringLiteral("Bearer secret"));
        const QJsonObject moved = target.Requests(QStringLiteral("/files/t.bin")).last().toObject();
        QCOMPARE(moved.value("headers").toObject().contains("authorization"), same_origin);
        QCOMPARE(moved.value("headers").toObject().contains("cookie"), same_origin);
    }

    // Each hop of a download is decided by the client's redirect rule: the
    // same origin and another port are followed (as the default policy
    // allows), the same-origin policy refuses another port, plain http
    // elsewhere and other schemes are refused, and a loop ends after the
    // allowed number of hops. A refused hop sends nothing to its target and
    // leaves no file.
    void redirectsOfADownload_data() {
        QTest::addColumn<QString>("target");  // "<other>" for the other server
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("error");  // NoError: the file arrives
        const int no_less_safe = QNetworkRequest::NoLessSafeRedirectPolicy;
        const int same_origin = QNetworkRequest::SameOriginRedirectPolicy;
        QTest::newRow("same origin") << "/files/r2.bin?size=100" << no_less_safe << int(QNetworkReply::NoError);
        QTest::newRow("another port") << "<other>/files/r2.bin?size=100" << no_less_safe
                                      << int(QNetworkReply::NoError);
        QTest::newRow("another port, same-origin policy")
            << "<other>/files/r2.bin?size=100" << same_origin << int(QNetworkReply::InsecureRedirectError);
        QTest::newRow("plain http elsewhere") << "http://192.0.2.1/files/r2.bin" << no_less_safe
                                              << int(QNetworkReply::InsecureRedirectError);
        QTest::newRow("ftp") << "ftp://127.0.0.1/r2.bin" << no_less_safe << int(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("file") << "file:///etc/hostname" << no_less_safe << int(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("loop") << "/files/r.bin?size=100" << no_less_safe << int(QNetworkReply::TooManyRedirectsError);
    }
    void redirectsOfADownload() {
        QFETCH(QString, target);
        QFETCH(int, policy);
        QFETCH(int, error);
        FakeRestServer other;
        QVERIFY(other.Start());
        const QString location = target.startsWith('/') ? server_.BaseUrl() + target
                                                        : QString(target).replace("<other>", other.BaseUrl());
        QVERIFY(server_.Script({{"path", "/files/r.bin"}, {"redirect", location}}));
        Outcome outcome;
        QNetworkReply::NetworkError code = QNetworkReply::NoError;
        Download(Url("r.bin", 100), Path("r.bin"), &outcome, true, [policy, &code](HttpRequest& request) {
            request.attribute(QNetworkRequest::RedirectPolicyAttribute, policy)
                .bind(HandleError, QVariant::fromValue(HandlerNetworkError(
                                       [&code](QNetworkReply::NetworkError failure) { code = failure; })));
        });
        QCOMPARE(outcome.finished, error == QNetworkReply::NoError);
        QCOMPARE(int(code), error);
        QCOMPARE(ReadFile(Path("r.bin")), outcome.finished ? FakeFileBytes(0, 100) : QByteArray("<missing>"));
        QVERIFY(!QFile::exists(Path("r.bin.part")));
        const bool elsewhere = target.startsWith("<other>");
        QCOMPARE(other.Requests().size(), elsewhere && outcome.finished ? 1 : 0);
        if (error == QNetworkReply::TooManyRedirectsError) {
            QCOMPARE(server_.Requests(QStringLiteral("/files/r.bin")).size(), QNetworkRequest().maximumRedirectsAllowed() + 1);
        }
    }

    // With an application proxy set, a download goes through it.
    void goesThroughTheApplicationProxy() {
        const QNetworkProxy previous = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server_.Port()));
        const QString url = QStringLiteral("http://files.example/files/y.bin?size=1000");
        Outcome outcome;
        Download(url, Path("y.bin"), &outcome, true, [](HttpRequest& request) { request.secureTransport(false); });
        QNetworkProxy::setApplicationProxy(previous);
        QVERIFY(outcome.finished);
        QCOMPARE(ReadFile(Path("y.bin")), FakeFileBytes(0, 1000));
        const QJsonArray sent = server_.Requests(QStringLiteral("/files/y.bin"));
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().toObject().value("target").toString(), url);
    }

    // The real request announces more than the limit (the probe did not):
    // it ends at its head, and the partial file it would have continued goes.
    void announcedPastTheLimitAtItsHead() {
        QVERIFY(server_.Script({{"path", "/files/z.bin"}, {"times", 1}}));
        QVERIFY(server_.Script({{"path", "/files/z.bin"}, {"stream_bytes", 300000}}));
        QVERIFY(WriteFile(Path("z.bin.part"), FakeFileBytes(0, 1000)));
        Outcome outcome;
        Download(Url("z.bin", 5000), Path("z.bin"), &outcome, true,
                 [](HttpRequest& request) { request.maxBodySize(200000); });
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY2(outcome.errors.first().contains("limit"), qPrintable(outcome.errors.first()));
        QCOMPARE(RangesSent("z.bin"), QStringList({"bytes=1000-"}));
        QVERIFY(!QFile::exists(Path("z.bin")));
        QVERIFY(!QFile::exists(Path("z.bin.part")));
    }
};

QTEST_MAIN(TestKavuDownload)
#include "test_kavu_download.moc"
