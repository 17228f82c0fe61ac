#include "app/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/HandOverRequest.h"
#include "models/log/AppLogLine.h"

namespace vynoa {

namespace {

// How often a second launch tries to connect while the running program's
// socket is not there yet (it comes up right after the lock).
constexpr int kConnectRetryMs = 50;

int Remaining(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

const QString InstanceChannel::kSocketName = QStringLiteral("vynoa.socket");

QString InstanceChannel::SocketPathBeside(const QString& lock_path) {
    return QFileInfo(lock_path).absoluteDir().absoluteFilePath(kSocketName);
}

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::AcceptConnections);
}

InstanceChannel::~InstanceChannel() {
    Close();
    // The connections (the server's children) go while the channel is whole.
    delete server_;
}

bool InstanceChannel::Listen(const QString& socket_path, QString* error) {
    // The caller holds the instance lock: a socket here was left by a
    // program that was killed, never one that runs.
    QLocalServer::removeServer(socket_path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_path)) {
        if (error) {
            *error = server_->errorString();
        }
        return false;
    }
    return true;
}

void InstanceChannel::Close() {
    if (server_->isListening()) {
        server_->close();
    }
    // Whatever was not answered stays unanswered: its launch takes over.
    reading_.clear();
    unanswered_ = nullptr;
    for (QLocalSocket* client : server_->findChildren<QLocalSocket*>()) {
        disconnect(client, nullptr, this, nullptr);
        client->abort();
        client->deleteLater();
    }
}

bool InstanceChannel::IsListening() const {
    return server_->isListening();
}

void InstanceChannel::AcknowledgeHandedOver() {
    if (QLocalSocket* client = unanswered_) {
        unanswered_ = nullptr;
        Answer(client);
    }
}

void InstanceChannel::TellQueued() {
    if (unanswered_ && !told_queued_) {
        told_queued_ = true;
        unanswered_->write(HandOverRequest::kQueued);
    }
}

void InstanceChannel::AcceptConnections() {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        reading_.removeAll(nullptr);
        if (reading_.size() >= kMaxClients) {
            // Connections that send nothing must not keep a launch out: the
            // one read longest makes room.
            Drop(reading_.first(), QStringLiteral("room made for a newer connection (%1 being read)").arg(kMaxClients));
        }
        Serve(client);
    }
}

void InstanceChannel::Serve(QLocalSocket* client) {
    reading_.append(client);
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    client->setReadBufferSize(HandOverRequest::kMaxLineBytes);

    auto* timer = new QTimer(client);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this,
            [this, client] { Drop(client, QStringLiteral("no whole request within %1 ms").arg(read_timeout_ms_)); });
    timer->start(read_timeout_ms_);

    auto received = std::make_shared<QByteArray>();
    connect(client, &QLocalSocket::readyRead, this, [this, client, timer, received] {
        received->append(client->readAll());
        if (!HandOverRequest::IsComplete(*received)) {
            if (received->size() >= HandOverRequest::kMaxLineBytes) {
                Drop(client, QStringLiteral("a request longer than %1 bytes").arg(HandOverRequest::kMaxLineBytes));
            }
            return;
        }
        timer->stop();
        disconnect(client, &QLocalSocket::readyRead, this, nullptr);
        const qsizetype end = received->indexOf('\n') + 1;
        HandOverRequest request;
        if (end != received->size() || !request.Parse(received->left(end))) {
            Drop(client, QStringLiteral("not a hand-over request"));
            return;
        }
        reading_.removeAll(client);
        // Taken on a later turn: whatever it opens (a save prompt) does not
        // run inside the socket's signal.
        const QPointer<QLocalSocket> taken(client);
        QTimer::singleShot(0, this, [this, taken, request] {
            if (taken) {
                Take(taken, request);
            }
        });
    });
}

void InstanceChannel::Take(QLocalSocket* client, const HandOverRequest& request) {
    if (!IsListening()) {
        // The end has begun: unanswered, the launch waits for it.
        client->abort();
        client->deleteLater();
        return;
    }
    if (request.GetKind() == HandOverRequest::Kind::kOpen) {
        // One taken before and still waiting gives way to this one: its
        // launch is answered, the program opens the newer path.
        AcknowledgeHandedOver();
        unanswered_ = client;
        told_queued_ = false;
    } else {
        Answer(client);
    }
    emit SnHandedOver(request.Path(), request.NativePath());
}

void InstanceChannel::Answer(QLocalSocket* client) {
    client->write(HandOverRequest::kAcknowledgement);
    // Closed once the answer is written; deleted when closed.
    client->disconnectFromServer();
}

void InstanceChannel::Drop(QLocalSocket* client, const QString& why) {
    qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("hand-over connection dropped: ") + why);
    disconnect(client, nullptr, this, nullptr);
    if (auto* timer = client->findChild<QTimer*>()) {
        timer->stop();
    }
    reading_.removeAll(client);
    client->abort();
    client->deleteLater();
}

bool InstanceChannel::HandOver(const QString& socket_path, const QString& path, int wait_ms, QString* error) {
    return HandOver(socket_path, QFile::encodeName(path), wait_ms, error);
}

bool InstanceChannel::HandOver(const QString& socket_path, const QByteArray& native_path, int wait_ms,
                               QString* error) {
    const QDeadlineTimer deadline(wait_ms);
    for (;;) {
        const Attempt attempt = TryHandOver(socket_path, native_path, Remaining(deadline), error);
        if (attempt != Attempt::kNotListening) {
            return attempt == Attempt::kTaken || attempt == Attempt::kQueued;
        }
        // Not there yet, or a socket a killed program left that the running
        // one has not taken over yet: it is still starting.
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(std::min(kConnectRetryMs, Remaining(deadline))));
    }
}

InstanceChannel::Attempt InstanceChannel::TryHandOver(const QString& socket_path, const QByteArray& native_path,
                                                      int wait_ms, QString* error,
                                                      const std::function<void()>& on_queued) {
    const auto fail = [error](Attempt attempt, const QString& why) {
        if (error) {
            *error = why;
        }
        return attempt;
    };
    const QByteArray line = HandOverRequest::Encode(native_path);
    if (line.isEmpty()) {
        return fail(Attempt::kFailed,
                    QStringLiteral("the path cannot be handed over (not absolute, or longer than %1 bytes)")
                        .arg(HandOverRequest::kMaxPathBytes));
    }
    const QDeadlineTimer deadline(wait_ms);
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(Remaining(deadline))) {
        const QLocalSocket::LocalSocketError code = socket.error();
        const QString why = QStringLiteral("no connection to %1: %2").arg(socket_path, socket.errorString());
        socket.abort();
        const bool listening =
            code != QLocalSocket::ServerNotFoundError && code != QLocalSocket::ConnectionRefusedError;
        return fail(listening ? Attempt::kFailed : Attempt::kNotListening, why);
    }
    // Closed without an answer: the program is ending (or made room for
    // newer connections); it did not take the request.
    const auto unanswered = [&socket] { return socket.state() != QLocalSocket::ConnectedState; };
    const QString closed = QStringLiteral("the running program closed the connection without an answer");
    socket.write(line);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(Remaining(deadline))) {
            return unanswered() ? fail(Attempt::kNotListening, closed)
                                : fail(Attempt::kFailed, QStringLiteral("the request was not taken within %1 ms: %2")
                                                             .arg(wait_ms)
                                                             .arg(socket.errorString()));
        }
    }
    // At most one byte more than the longest answer: more is no answer.
    QByteArray answer;
    bool queued = false;
    for (;;) {
        switch (HandOverRequest::ReadAnswer(answer)) {
            case HandOverRequest::Answer::kTaken:
                socket.disconnectFromServer();
                return Attempt::kTaken;
            case HandOverRequest::Answer::kInvalid:
                return fail(Attempt::kFailed, QStringLiteral("the running program did not take the request"));
            case HandOverRequest::Answer::kQueued:
                if (!std::exchange(queued, true) && on_queued) {
                    on_queued();
                }
                break;
            case HandOverRequest::Answer::kNone:
                break;
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(Remaining(deadline))) {
            if (unanswered()) {
                return fail(Attempt::kNotListening, closed);
            }
            // The program holds the path and passes it on once it can.
            if (queued) {
                return fail(Attempt::kQueued, QStringLiteral("not yet passed on within %1 ms").arg(wait_ms));
            }
            // A program that is only slow may still take the line later.
            return fail(Attempt::kFailed, QStringLiteral("no acknowledgement within %1 ms").arg(wait_ms));
        }
        answer += socket.read(HandOverRequest::kMaxAnswerBytes + 1 - answer.size());
    }
}

}  // namespace vynoa
