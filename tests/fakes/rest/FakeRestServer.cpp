/*
 * Starts the fake server as a child process and talks to it over HTTP. Start() reads the port from
 * the child's first output line; after that the scripting and reading calls go through Control(),
 * which opens a connection for each request, and ControlList() adds JSON parsing and a path
 * filter. These calls block without running the test's event loop. Stop() clears both process and
 * port, so a later Start() begins afresh.
 */
#include "FakeRestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <csignal>
#include <sys/types.h>

namespace vynoa::fake {
namespace {

// Applies to connecting and then again to reading, so one call can take up to about twice this.
constexpr int kControlTimeoutMs = 30000;

QString TlsDataFile(const char* name) {
    return QDir(QStringLiteral(VYNOA_TEST_TLS_DIR)).filePath(QLatin1String(name));
}

}  // namespace

FakeRestServer::FakeRestServer() : FakeRestServer(Options{}) {}

FakeRestServer::FakeRestServer(Options options) : options_(std::move(options)) {}

FakeRestServer::~FakeRestServer() {
    Stop();
}

QString FakeRestServer::TestCaFile() { return TlsDataFile("test_ca.pem"); }
QString FakeRestServer::TestCertFile() { return TlsDataFile("server_cert.pem"); }
QString FakeRestServer::TestKeyFile() { return TlsDataFile("server_key.pem"); }

bool FakeRestServer::Start(int timeout_ms) {
    Stop();
    QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
    if (!options_.tls_cert.isEmpty()) {
        args << QStringLiteral("--tls") << options_.tls_cert << options_.tls_key;
    }
    if (!options_.open_api_key.isEmpty()) {
        args << QStringLiteral("--open-api-key") << options_.open_api_key;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral(VYNOA_FAKE_REST_SERVER), args);
    if (!process_->waitForStarted(timeout_ms)) {
        process_.reset();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)\\s*$"));
    // Counts from here; waitForStarted() had timeout_ms of its own.
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (process_->canReadLine()) {
            const QRegularExpressionMatch match =
                listening.match(QString::fromLatin1(process_->readLine()));
            if (!match.hasMatch()) {
                // The first whole line has to be the announcement; other output ends the start.
                break;
            }
            port_ = static_cast<quint16>(match.captured(1).toUInt());
            return true;
        }
        // Part of a line can end the wait without making canReadLine() true, hence the loop. A
        // failed wait with the child still running is left to the deadline; a child that has ended
        // breaks out at once.
        if (process_->state() != QProcess::Running ||
            !process_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (process_->state() != QProcess::Running) {
                break;
            }
        }
    }
    // Ends a child that is still running, so that a failed start also leaves no process object and
    // port 0.
    Stop();
    return false;
}

void FakeRestServer::Stop() {
    if (!process_) {
        return;
    }
    const qint64 pid = process_->processId();
    // Signalling by id is limited to a running child, since the system may reuse an id after its
    // process ends.
    if (pid > 0 && process_->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!process_->waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
    port_ = 0;
}

bool FakeRestServer::IsRunning() const {
    return process_ && process_->state() == QProcess::Running;
}

qint64 FakeRestServer::Pid() const {
    return process_ ? process_->processId() : 0;
}

QString FakeRestServer::BaseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(options_.tls_cert.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(port_);
}

bool FakeRestServer::Script(const QJsonObject& script) {
    return Control("POST", "/__fake/script", QJsonDocument(script).toJson(QJsonDocument::Compact), nullptr);
}

bool FakeRestServer::ScriptQr(const QList<int>& statuses) {
    // For statuses 1 and 2 the body sent is {"statuses":[1,2]}.
    QJsonArray array;
    for (int status : statuses) {
        array.append(status);
    }
    return Control("POST", "/__fake/qr",
                   QJsonDocument(QJsonObject{{QStringLiteral("statuses"), array}}).toJson(QJsonDocument::Compact),
                   nullptr);
}

QJsonArray FakeRestServer::Requests(const QString& path) {
    return ControlList("/__fake/requests", path);
}

QJsonArray FakeRestServer::Transfers(const QString& path) {
    return ControlList("/__fake/transfers", path);
}

QJsonArray FakeRestServer::ControlList(const QByteArray& control_path, const QString& path) {
    QByteArray answer;
    // A failed request gives an empty array, the same result as a server that has no entries.
    if (!Control("GET", control_path, QByteArray(), &answer)) {
        return {};
    }
    const QJsonArray all = QJsonDocument::fromJson(answer).array();
    if (path.isEmpty()) {
        return all;
    }
    QJsonArray matching;
    for (const QJsonValue& request : all) {
        if (request.toObject().value(QLatin1String("path")).toString() == path) {
            matching.append(request);
        }
    }
    return matching;
}

bool FakeRestServer::Reset() {
    return Control("POST", "/__fake/reset", QByteArray(), nullptr);
}

bool FakeRestServer::Control(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                             QByteArray* answer) {
    if (!IsRunning()) {
        return false;
    }
    std::unique_ptr<QTcpSocket> socket;
    if (options_.tls_cert.isEmpty()) {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (!socket->waitForConnected(kControlTimeoutMs)) {
            return false;
        }
    } else {
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Replaces the default list for this connection, so the server certificate has to lead
        // back to the test CA.
        configuration.setCaCertificates(QSslCertificate::fromPath(TestCaFile()));
        ssl->setSslConfiguration(configuration);
        ssl->setPeerVerifyName(QStringLiteral("127.0.0.1"));
        ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port_);
        if (!ssl->waitForEncrypted(kControlTimeoutMs)) {
            return false;
        }
        socket = std::move(ssl);
    }
    // "Connection: close" lets the end of the connection mark the end of the answer; on a
    // connection left open the loop below would read on until its deadline.
    socket->write(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray received;
    const QDeadlineTimer deadline(kControlTimeoutMs);
    while (!deadline.hasExpired()) {
        // False means either a timeout or a closed connection. After a close, bytes already
        // received can still be in the socket's buffer and are taken before leaving.
        if (!socket->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                received += socket->readAll();
                break;
            }
            continue;
        }
        received += socket->readAll();
    }
    // For "HTTP/1.1 200 OK\r\n\r\n[]" header_end is 15, so the body starts at 19 and is [].
    // Everything after the blank line is taken as the body, without looking at Content-Length.
    const qsizetype header_end = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.1 200") || header_end < 0) {
        return false;
    }
    if (answer) {
        *answer = received.mid(header_end + 4);
    }
    return true;
}

}  // namespace vynoa::fake
