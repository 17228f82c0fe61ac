// A loopback stand-in for the report service: it takes event envelopes over
// HTTP/1.1 (plain, or TLS with --tls), records each one on standard output
// and answers as the test scripted it.
//
//   fake_report_service [--port <n>] [--tls <cert.pem> <key.pem>]
//
// Listens on 127.0.0.1 only (--port 0, the default, picks a free port) and
// first prints "listening 127.0.0.1:<port>". Then, one line each:
//   request {"method":..,"path":..,"auth":..,"content_type":..,"status":..,
//            "valid":true|false,"header":{..},"items":[{"header":{..},"payload":..}]}
//       an envelope (payload: the parsed JSON, or the text when it is not
//       JSON; valid: the envelope parsed as a whole), printed before it is
//       answered with `status`;
//   tls_error <text>   a TLS handshake that failed (an untrusting client);
//   ok <command>       a command from standard input was applied.
// Commands, one per line on standard input:
//   status <code>...   the answers to the next requests, in turn
//   default <code>     the answer once the scripted ones are used (200 first)
//   delay <ms>         wait this long before each answer
//   stall              hold every answer until "release"
//   release            send the held answers and stop holding
// The end of standard input ends the fake, so it never outlives its test.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQueue>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// A connection whose buffer passes this size with no blank line found is dropped, which bounds
// what an unfinished header can take up.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// Compared with the declared Content-Length, before the body has arrived; a larger one drops the
// connection without an answer.
constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

void PrintLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output is a pipe under a test and so buffered in blocks; without the flush the test
    // would wait for a line still held in this process.
    std::fflush(stdout);
}

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any other scripted code is still sent as it is: 418 goes out as "418 Status".
    default: return "Status";
    }
}

// An envelope: a header line, then items of a header line and a payload
// (of "length" bytes when the header says so, else up to the next newline).
QJsonObject ParseEnvelope(const QByteArray& body) {
    // Walks the body with one offset, at. In the 19 bytes {}\n{"length":2}\nhi\n the envelope
    // header ends at 2, the item header runs from 3 to its newline at 15, the payload is the two
    // bytes from 16, and stepping over the newline at 18 makes at 19, which ends the loop. A bad
    // part stops the walk, but items read before it stay in the result.
    QJsonObject out;
    bool valid = true;
    qsizetype at = body.indexOf('\n');
    const QByteArray header_line = at < 0 ? body : body.left(at);
    const QJsonDocument header = QJsonDocument::fromJson(header_line);
    valid = header.isObject();
    out.insert(QStringLiteral("header"), header.object());
    QJsonArray items;
    at = at < 0 ? body.size() : at + 1;
    while (valid && at < body.size()) {
        const qsizetype end = body.indexOf('\n', at);
        const QJsonDocument item_header = QJsonDocument::fromJson(body.mid(at, end < 0 ? -1 : end - at));
        // An item header needs its own newline even when its payload is empty; a blank line here
        // is no JSON object and also makes the envelope invalid.
        if (!item_header.isObject() || end < 0) {
            valid = false;
            break;
        }
        at = end + 1;
        QByteArray payload;
        const QJsonValue length = item_header.object().value(QStringLiteral("length"));
        if (length.isDouble()) {
            const qsizetype size = static_cast<qsizetype>(length.toDouble());
            if (size < 0 || at + size > body.size()) {
                valid = false;
                break;
            }
            payload = body.mid(at, size);
            at += size;
            // A payload with a length may end the body without a newline; when bytes follow, the
            // first must be that newline. If it is not, this item is still recorded and the loop
            // then stops.
            if (at < body.size()) {
                valid = body.at(at) == '\n';
                ++at;
            }
        } else {
            const qsizetype payload_end = body.indexOf('\n', at);
            payload = body.mid(at, payload_end < 0 ? -1 : payload_end - at);
            at = payload_end < 0 ? body.size() : payload_end + 1;
        }
        QJsonObject item;
        item.insert(QStringLiteral("header"), item_header.object());
        const QJsonDocument parsed = QJsonDocument::fromJson(payload);
        // Only a JSON object is stored parsed; an array, a bare number or broken JSON is kept as
        // text.
        item.insert(QStringLiteral("payload"), parsed.isObject() ? QJsonValue(parsed.object())
                                                                 : QJsonValue(QString::fromUtf8(payload)));
        items.append(item);
    }
    out.insert(QStringLiteral("items"), items);
    // An envelope header with no items after it counts as invalid.
    out.insert(QStringLiteral("valid"), valid && !items.isEmpty());
    return out;
}

// The HTTP side and the script for its answers. Sockets, timers and commands share one event loop,
// so the state needs no locking. A request passes from Accept() to Parse(), which picks its status
// and prints it, then to Answer() at once, after the delay or on release.
class Service : public QObject {
public:
    bool Listen(quint16 port, const QString& cert_path, const QString& key_path) {
        if (!cert_path.isEmpty()) {
            auto* server = new QSslServer(this);
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            QFile cert_file(cert_path);
            QFile key_file(key_path);
            if (!cert_file.open(QIODevice::ReadOnly) || !key_file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s or %s\n", qPrintable(cert_path), qPrintable(key_path));
                return false;
            }
            const QList<QSslCertificate> chain = QSslCertificate::fromData(cert_file.readAll(), QSsl::Pem);
            const QSslKey key(key_file.readAll(), QSsl::Rsa, QSsl::Pem);
            if (chain.isEmpty() || key.isNull()) {
                std::fprintf(stderr, "bad certificate or key\n");
                return false;
            }
            tls.setLocalCertificateChain(chain);
            tls.setPrivateKey(key);
            // As a server this asks the client for no certificate; how the client checks this one
            // is not affected.
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(tls);
            connect(server, &QSslServer::errorOccurred, this,
                    [](QSslSocket* socket, QAbstractSocket::SocketError) {
                        PrintLine("tls_error " + socket->errorString().toUtf8());
                    });
            connect(server, &QSslServer::handshakeInterruptedOnError, this,
                    [](QSslSocket*, const QSslError& error) {
                        PrintLine("tls_error " + error.errorString().toUtf8());
                    });
            server_ = server;
        } else {
            server_ = new QTcpServer(this);
        }
        // With TLS this fires after the handshake has succeeded, so Accept() gets sockets that are
        // ready for plain reads and writes.
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, &Service::Accept);
        if (!server_->listen(QHostAddress::LocalHost, port)) {
            std::fprintf(stderr, "listen: %s\n", qPrintable(server_->errorString()));
            return false;
        }
        // Printed after listen(), so a test that has read the line can connect. serverPort() gives
        // the real port when 0 was asked for.
        PrintLine("listening 127.0.0.1:" + QByteArray::number(server_->serverPort()));
        return true;
    }

    // Requests parsed after this call see the new state. An empty line is ignored, and an unknown
    // verb gets no "ok", so a test waiting for one times out.
    void Command(const QByteArray& line) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray& verb = words.value(0);
        if (verb == "status") {
            // Codes join those still waiting: "status 500 503" and then "status 429" answer 500,
            // 503, 429, then the default.
            for (int i = 1; i < words.size(); ++i) {
                statuses_.enqueue(words[i].toInt());
            }
        } else if (verb == "default") {
            default_status_ = words.value(1).toInt();
        } else if (verb == "delay") {
            delay_ms_ = words.value(1).toInt();
        } else if (verb == "stall") {
            stalled_ = true;
        } else if (verb == "release") {
            stalled_ = false;
            // Held answers go out in the order their requests came, with the status each was given
            // then, and without the delay.
            const auto held = std::move(held_);
            held_.clear();
            for (const Held& answer : held) {
                if (answer.socket) {
                    Answer(answer.socket, answer.status);
                }
            }
        } else if (verb.isEmpty()) {
            return;
        } else {
            PrintLine("unknown " + line);
            return;
        }
        // Printed after the change, so once a test has seen it the next request meets the new
        // setting.
        PrintLine("ok " + line.simplified());
    }

private:
    struct Held {
        // Becomes null once the socket is deleted, so an answer for a client that has left is
        // dropped instead of written to freed memory.
        QPointer<QTcpSocket> socket;
        int status;
    };

    void Accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            // Each connection has its own buffer, because a request can arrive in pieces and one
            // read can hold several requests.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                Parse(socket, *buffer);
            });
            // deleteLater() waits for the event loop, since this signal can fire while Parse() is
            // still using the socket, as its calls to abort() do.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Parse(QTcpSocket* socket, QByteArray& buffer) {
        for (;;) {
            const qsizetype head_end = buffer.indexOf("\r\n\r\n");
            if (head_end < 0) {
                if (buffer.size() > kMaxHeaderBytes) {
                    socket->abort();
                }
                return;
            }
            const QList<QByteArray> lines = buffer.left(head_end).split('\n');
            const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
            QMap<QByteArray, QByteArray> headers;
            for (int i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    // Names are lowered because HTTP header names ignore case; a repeated header
                    // keeps its last value.
                    headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
            }
            const qsizetype length = headers.value("content-length", "0").toLongLong();
            if (length < 0 || length > kMaxBodyBytes) {
                socket->abort();
                return;
            }
            // The 4 is the length of \r\n\r\n: with head_end 100 and length 20 the request is
            // whole at 124 bytes. Until then nothing is removed, so the next read parses the same
            // header again.
            if (buffer.size() < head_end + 4 + length) {
                return;
            }
            const QByteArray body = buffer.mid(head_end + 4, length);
            buffer.remove(0, head_end + 4 + length);

            // The status is drawn when the request is whole, not when it is answered, so scripted
            // codes follow arrival order across all connections, also under a stall or delay.
            const int status = statuses_.isEmpty() ? default_status_ : statuses_.dequeue();
            QJsonObject record = ParseEnvelope(body);
            record.insert(QStringLiteral("method"), QString::fromLatin1(request_line.value(0)));
            record.insert(QStringLiteral("path"), QString::fromLatin1(request_line.value(1)));
            record.insert(QStringLiteral("auth"), QString::fromLatin1(headers.value("x-sentry-auth")));
            record.insert(QStringLiteral("content_type"), QString::fromLatin1(headers.value("content-type")));
            record.insert(QStringLiteral("status"), status);
            PrintLine("request " + QJsonDocument(record).toJson(QJsonDocument::Compact));

            // A stall wins over a delay. The request line is already out, so a test can wait for
            // it and know that the answer is being held.
            if (stalled_) {
                held_.push_back({socket, status});
            } else if (delay_ms_ > 0) {
                QPointer<QTcpSocket> guarded(socket);
                QTimer::singleShot(delay_ms_, this, [this, guarded, status] {
                    if (guarded) {
                        Answer(guarded, status);
                    }
                });
            } else {
                Answer(socket, status);
            }
        }
    }

    void Answer(QTcpSocket* socket, int status) {
        const QByteArray body = "{}";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: keep-alive\r\n\r\n" + body);
    }

    QTcpServer* server_ = nullptr;
    QQueue<int> statuses_;
    int default_status_ = 200;
    int delay_ms_ = 0;
    bool stalled_ = false;
    QList<Held> held_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    QString cert_path;
    QString key_path;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option without its values fails the index test and ends up at the usage message.
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            port = static_cast<quint16>(args[++i].toUInt());
        } else if (args[i] == QLatin1String("--tls") && i + 2 < args.size()) {
            cert_path = args[++i];
            key_path = args[++i];
        } else {
            std::fprintf(stderr, "usage: fake_report_service [--port <n>] [--tls <cert.pem> <key.pem>]\n");
            return 2;
        }
    }

    Service service;
    if (!service.Listen(port, cert_path, key_path)) {
        return 1;
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        // 0 is the end of input, and a failed read is treated alike. The notifier is turned off
        // because a pipe at its end stays readable and would fire again.
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, got);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            service.Command(pending.left(newline));
            pending.remove(0, newline + 1);
        }
    });
    return app.exec();
}
