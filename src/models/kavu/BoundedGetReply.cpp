/*
 * Runs one HTTP GET as a state machine driven by socket signals. connectTo opens a connection,
 * onConnected writes the request, pump moves bytes from the socket through reader_ into body_,
 * onHead either follows a redirect or publishes the answer, and complete or fail ends the reply.
 * The reader, request_sent_ and peer_closed_ belong to one connection and are reset by connectTo,
 * while ended_ covers the whole reply and is never cleared. When the user reads, body_ gets room
 * and another pump is queued, which restarts a transfer that stopped on a full buffer. Slots may
 * abort or delete the reply, so code that goes on after such a signal checks for that first.
 */
#include "models/kavu/BoundedGetReply.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

namespace Kavu {
namespace {

// What the socket may hold before the reply has taken it.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

// Request headers the reply writes itself, or that would change how the
// connection is read.
bool IsOwnHeader(const QByteArray& name) {
    // Entries must be lower case, because the name is lowered before the lookup.
    static const QList<QByteArray> own{"host", "connection", "content-length", "transfer-encoding",
                                       "keep-alive", "upgrade", "proxy-connection", "te", "expect"};
    return own.contains(name.toLower());
}

// Headers that carry the user's credentials: dropped when a redirect
// leaves the origin.
bool IsCredentialHeader(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    return lower == "authorization" || lower == "cookie" || lower == "proxy-authorization";
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    // A port that is not written in the URL compares as -1, so the same host with and without an
    // explicit 443 counts as two origins.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// Anything but https gets 80, which is enough because connectTo lets only http and https through.
// The same value decides whether the Host header names the port.
int DefaultPort(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// The error Qt's HTTP replies give a status of 400 or more.
QNetworkReply::NetworkError ErrorForStatus(int status) {
    // Statuses without a case of their own fall back by class: 402 gives UnknownContentError, 502
    // gives UnknownServerError.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError ErrorForSocket(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Other 3xx statuses, such as 304, are left out and therefore reported as final answers.
bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

BoundedGetReply::BoundedGetReply(const QNetworkRequest& request, QObject* parent)
    : QNetworkReply(parent),
      request_(request),
      current_url_(request.url()),
      ssl_configuration_(request.sslConfiguration()) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // QIODevice refuses reads on a device that is not open, and there is no manager here to open
    // it.
    open(QIODevice::ReadOnly);
    connect(this, &QNetworkReply::redirectAllowed, this, [this] {
        // The flag is cleared before connecting, so a second redirectAllowed, or one with no
        // redirect pending, does nothing.
        if (awaiting_redirect_) {
            awaiting_redirect_ = false;
            connectTo(pending_redirect_);
        }
    });
    // As Qt's replies, it starts on the next turn: its user connects first.
    QMetaObject::invokeMethod(this, [this] { connectTo(current_url_); }, Qt::QueuedConnection);
}

BoundedGetReply::~BoundedGetReply() {
    // The socket is a child object, so it is destroyed by the QObject base after this class's
    // members are gone. A slot called at that point would work on dead members.
    if (socket_) {
        socket_->disconnect(this);  // its last signals come while it is deleted
    }
}

// ---- connection ------------------------------------------------------------------

void BoundedGetReply::connectTo(const QUrl& url) {
    // The start is queued, so the user may have aborted before it runs.
    if (ended_) {
        return;
    }
    // The old socket goes first, so that none of its signals can reach the state reset below for
    // the new connection.
    closeSocket();
    current_url_ = url;
    reader_ = HttpAnswerReader();
    request_sent_ = false;
    peer_closed_ = false;
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!tls && scheme != QLatin1String("http")) {
        fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
        return;
    }
    if (url.host().isEmpty()) {
        fail(QNetworkReply::HostNotFoundError, QStringLiteral("No host in %1").arg(url.toString()));
        return;
    }
    QTcpSocket* socket = nullptr;
    if (tls) {
        auto* ssl = new QSslSocket(this);
        QSslConfiguration configuration = ssl_configuration_;
        // If the request's configuration offered HTTP/2, the server could choose it, while
        // onConnected writes an HTTP/1.1 request.
        configuration.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        ssl->setSslConfiguration(configuration);
        ssl->setPeerVerifyName(url.host());
        // The choices are kept in members because they can be made before a socket exists, and
        // because each redirect creates a new socket that needs them again.
        if (ignore_all_ssl_errors_) {
            ssl->ignoreSslErrors();
        } else if (!ssl_errors_to_ignore_.isEmpty()) {
            ssl->ignoreSslErrors(ssl_errors_to_ignore_);
        }
        connect(ssl, &QSslSocket::encrypted, this, &BoundedGetReply::onConnected);
        connect(ssl, &QSslSocket::encrypted, this, &QNetworkReply::encrypted);
        // The signal is passed on directly, so a slot that calls ignoreSslErrors() reaches the
        // socket before it decides whether to drop the connection.
        connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) { emit sslErrors(errors); });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &BoundedGetReply::onConnected);
    }
    // Without a limit QTcpSocket would buffer whatever arrives. With one, unread data stays in the
    // system's buffers and TCP flow control slows the sender.
    socket->setReadBufferSize(kSocketBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &BoundedGetReply::pump);
    connect(socket, &QTcpSocket::disconnected, this, &BoundedGetReply::onSocketClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, &BoundedGetReply::onSocketError);
    // Must be set before connecting starts, because the slots ignore signals while socket_ is
    // null.
    socket_ = socket;
    const quint16 port = static_cast<quint16>(url.port(DefaultPort(url)));
    if (tls) {
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(url.host(), port);
    } else {
        socket->connectToHost(url.host(), port);
    }
}

void BoundedGetReply::onConnected() {
    if (!socket_ || ended_) {
        return;
    }
    QByteArray target = current_url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // A URL that is just a host leaves nothing here, but the request line needs a target.
    if (target.isEmpty()) {
        target = "/";
    }
    QByteArray host = current_url_.host(QUrl::FullyEncoded).toLatin1();
    // QUrl returns an IPv6 host without brackets, and in the Host header its colons would run into
    // the port. The host ::1 with port 8080 becomes [::1]:8080.
    if (QHostAddress(current_url_.host()).protocol() == QAbstractSocket::IPv6Protocol) {
        host = '[' + host + ']';
    }
    const int port = current_url_.port(-1);
    // An explicit default port is left out: https with 443 sends the bare host, with 8443 it sends
    // host:8443.
    if (port >= 0 && port != DefaultPort(current_url_)) {
        host += ':' + QByteArray::number(port);
    }
    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool user_agent = false;
    bool accept_encoding = false;
    for (const QByteArray& name : request_.rawHeaderList()) {
        const QByteArray value = request_.rawHeader(name);
        // A line break in a name or value would start a further header line, and a colon would end
        // the name early. Such headers are skipped without an error.
        if (IsOwnHeader(name) || name.contains('\r') || name.contains('\n') || name.contains(':') ||
            value.contains('\r') || value.contains('\n')) {
            continue;
        }
        user_agent = user_agent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
        accept_encoding = accept_encoding || name.compare("accept-encoding", Qt::CaseInsensitive) == 0;
        head += name + ": " + value + "\r\n";
    }
    if (!user_agent) {
        head += "User-Agent: Mozilla/5.0\r\n";  // what Qt sends by default
    }
    if (!accept_encoding) {
        head += "Accept-Encoding: identity\r\n";  // the body is taken as it comes
    }
    head += "Connection: close\r\n\r\n";
    socket_->write(head);
    request_sent_ = true;
    // pump does nothing until request_sent_ is set, so this call picks up anything that arrived
    // earlier.
    pump();
}

void BoundedGetReply::onSocketClosed() {
    if (!socket_ || ended_) {
        return;
    }
    // Closing is only noted here. Bytes may still wait in the socket, and pump decides how the
    // reply ends once they are taken.
    peer_closed_ = true;
    pump();
}

void BoundedGetReply::onSocketError() {
    if (!socket_ || ended_) {
        return;
    }
    const QAbstractSocket::SocketError error = socket_->error();
    // The socket's disconnected signal can lead to onSocketClosed a second time. That is harmless:
    // it returns if the reply has ended and otherwise just pumps again.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onSocketClosed();  // what it sent before may still complete the answer
        return;
    }
    fail(ErrorForSocket(error), socket_->errorString());
}

void BoundedGetReply::closeSocket() {
    if (!socket_) {
        return;
    }
    // socket_ is cleared and the signals are cut before abort(), so that closing on purpose is not
    // taken for the server's doing.
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();  // it may be emitting now
}

// ---- reading ----------------------------------------------------------------------

void BoundedGetReply::pump() {
    // Cleared on entry, so that a read made by a slot during this run can queue the next one.
    pump_queued_ = false;
    const QPointer<BoundedGetReply> self(this);
    while (!ended_ && socket_ && request_sent_) {
        // Bytes already read are dropped here in one go, before the reader appends, so that small
        // reads need not shift the buffer each time.
        if (body_pos_ > 0) {
            body_.remove(0, body_pos_);
            body_pos_ = 0;
        }
        const qint64 before = reader_.bodyRead();
        const HttpAnswerReader::Progress progress = reader_.read(socket_, bodyRoom(), &body_);
        const bool took_body = reader_.bodyRead() != before;
        // Body bytes are reported before the progress value is acted on, so the last readyRead
        // comes before finished.
        if (took_body) {
            emit readyRead();
            // self has to be tested first, because ended_ cannot be read once a slot has deleted
            // the reply.
            if (!self || ended_) {
                return;
            }
            emit downloadProgress(reader_.bodyRead(), reader_.bodyLength());
            if (!self || ended_) {
                return;
            }
        }
        switch (progress) {
        case HttpAnswerReader::Progress::Head:
            onHead();
            if (!self) {
                return;
            }
            // Body bytes may already wait behind the head, so the loop goes on. After a redirect
            // it stops by itself: the socket is gone, or it is a new one whose request has not
            // been sent.
            continue;
        case HttpAnswerReader::Progress::Done:
            complete();
            return;
        case HttpAnswerReader::Progress::Failed:
            fail(QNetworkReply::ProtocolFailure, reader_.errorText());
            return;
        case HttpAnswerReader::Progress::Waiting:
            break;
        }
        // After taking bytes it tries again, since emptying the socket's buffer lets more in.
        if (!took_body) {
            break;  // waits for bytes, or for its reader to make room
        }
    }
    // Bytes left in the socket after the server has closed mean that body_ is full, not that the
    // answer is broken. The reply then stays open until the user reads and queuePump brings
    // control back here. Once nothing is left, the reader's finish() tells a complete answer from
    // one cut short.
    if (ended_ || !socket_ || !request_sent_ || !peer_closed_ || socket_->bytesAvailable() > 0) {
        return;
    }
    // The server closed the connection and all it sent has been taken.
    if (reader_.finish() == HttpAnswerReader::Progress::Done) {
        complete();
    } else {
        fail(QNetworkReply::RemoteHostClosedError, reader_.errorText());
    }
}

void BoundedGetReply::queuePump() {
    // Queued, not called directly, because readData can run inside a readyRead slot that pump
    // itself has emitted, and pump must not change body_ underneath it. The flag keeps many small
    // reads from queuing many pumps.
    if (!ended_ && socket_ && !pump_queued_) {
        pump_queued_ = true;
        QMetaObject::invokeMethod(this, &BoundedGetReply::pump, Qt::QueuedConnection);
    }
}

void BoundedGetReply::onHead() {
    const int status = reader_.status();
    const QVariant policy_value = request_.attribute(QNetworkRequest::RedirectPolicyAttribute);
    const int policy =
        policy_value.isValid() ? policy_value.toInt() : int(QNetworkRequest::NoLessSafeRedirectPolicy);
    const QByteArray location = reader_.headerValue("location");
    // A redirect status without a Location header cannot be followed and is treated as a final
    // answer.
    if (IsRedirectStatus(status) && !location.isEmpty() && policy != QNetworkRequest::ManualRedirectPolicy) {
        // Resolved against the URL of this hop, not the first one: on path /a/b, a Location of "c"
        // leads to /a/c.
        const QUrl target = current_url_.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("Redirect to an unknown protocol"));
            return;
        }
        // redirects_ counts over all connections of the reply. With a maximum of 2, two redirects
        // are followed and the third fails.
        if (redirects_ >= request_.maximumRedirectsAllowed()) {
            fail(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
            return;
        }
        const bool downgrade = current_url_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                               scheme == QLatin1String("http");
        // NoLessSafe allows a change of host or a step from http to https, but not one from https
        // to http. Under UserVerified neither test applies, as the user decides.
        if ((policy == QNetworkRequest::NoLessSafeRedirectPolicy && downgrade) ||
            (policy == QNetworkRequest::SameOriginRedirectPolicy && !SameOrigin(target, current_url_))) {
            fail(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect"));
            return;
        }
        redirects_ += 1;
        if (!SameOrigin(target, current_url_)) {
            for (const QByteArray& name : request_.rawHeaderList()) {
                if (IsCredentialHeader(name)) {
                    // A null value removes the header. The change is made in request_ itself, so a
                    // later redirect back to the first origin does not bring the credentials back.
                    // rawHeaderList() returned a copy, so the loop can go on while headers are
                    // removed.
                    request_.setRawHeader(name, QByteArray());
                }
            }
        }
        closeSocket();  // nothing more of this answer is read
        if (policy == QNetworkRequest::UserVerifiedRedirectPolicy) {
            // Target and flag are set before the signal, because a slot may emit redirectAllowed
            // from inside it.
            pending_redirect_ = target;
            awaiting_redirect_ = true;  // redirectAllowed goes on
            emit redirected(target);
            return;
        }
        const QPointer<BoundedGetReply> self(this);
        emit redirected(target);
        if (self && !ended_) {
            connectTo(target);
        }
        return;
    }

    // The final answer.
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reader_.reason()));
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute,
                 current_url_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
    // Only ManualRedirectPolicy gets here with a Location. The target is stored as the server sent
    // it, possibly relative, so the user has to resolve it.
    if (IsRedirectStatus(status) && !location.isEmpty()) {
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl(QString::fromUtf8(location)));
    }
    QList<QByteArray> names;
    for (const auto& [name, text] : reader_.headers()) {
        // setRawHeader replaces an earlier value, so a name that occurs several times, in whatever
        // case, is set once from headerValue.
        if (!names.contains(name.toLower())) {
            names.append(name.toLower());
            setRawHeader(name, reader_.headerValue(name));
        }
    }
    // Set before the signal, so that its slots see the URL that really answered, after any
    // redirects.
    setUrl(current_url_);
    emit metaDataChanged();
}

qint64 BoundedGetReply::bodyRoom() const {
    const qint64 limit = readBufferSize();
    // With a limit of 1000 and 600 bytes held, 400 more may come in. The result can be negative
    // when the limit has been lowered below what is held. Without a limit, 64 KiB is just the size
    // of one step, not a cap on body_.
    return limit > 0 ? limit - bytesAvailable() : kSocketBufferBytes;
}

qint64 BoundedGetReply::bytesAvailable() const {
    // The base part counts bytes QIODevice has already moved into its own buffer. Leaving them out
    // would let the reply hold more than its limit.
    return QNetworkReply::bytesAvailable() + (body_.size() - body_pos_);
}

qint64 BoundedGetReply::readData(char* data, qint64 max_size) {
    const qint64 held = body_.size() - body_pos_;
    if (held <= 0) {
        // For a sequential device 0 means nothing yet and -1 means the end. Bytes held when the
        // reply ends can still be read before -1 is returned.
        return ended_ ? -1 : 0;
    }
    const qint64 count = qMin(max_size, held);
    memcpy(data, body_.constData() + body_pos_, static_cast<size_t>(count));
    body_pos_ += count;
    if (body_pos_ == body_.size()) {
        body_.clear();
        body_pos_ = 0;
    }
    queuePump();  // room was made: what the socket holds may come in now
    return count;
}

void BoundedGetReply::setReadBufferSize(qint64 size) {
    QNetworkReply::setReadBufferSize(size);
    // A higher limit may make room for a transfer that had stopped, and no socket signal need come
    // to restart it.
    queuePump();
}

// ---- ending --------------------------------------------------------------------------

void BoundedGetReply::complete() {
    if (ended_) {
        return;
    }
    // Set before anything is emitted, so that an abort() called from a slot cannot end the reply a
    // second time.
    ended_ = true;
    closeSocket();
    const QPointer<BoundedGetReply> self(this);
    // The error comes this late because the body of an error answer is delivered first, like that
    // of any other status.
    if (reader_.status() >= 400) {
        const QNetworkReply::NetworkError code = ErrorForStatus(reader_.status());
        setError(code, QStringLiteral("Error transferring %1 - server replied: %2")
                           .arg(current_url_.toString(), QString::fromLatin1(reader_.reason())));
        emit errorOccurred(code);
        if (!self) {
            return;
        }
    }
    // Comes before the signal, so that isFinished() is already true in its slots.
    setFinished(true);
    emit finished();
}

void BoundedGetReply::fail(QNetworkReply::NetworkError code, const QString& text) {
    if (ended_) {
        return;
    }
    ended_ = true;
    // A redirectAllowed that arrives after the failure must not open a new connection.
    awaiting_redirect_ = false;
    closeSocket();
    const QPointer<BoundedGetReply> self(this);
    setError(code, text);
    emit errorOccurred(code);
    if (!self) {
        return;
    }
    setFinished(true);
    emit finished();
}

void BoundedGetReply::abort() {
    if (ended_) {
        return;
    }
    // The device is closed and emptied before fail() emits, so slots find nothing left to read.
    // Other failures keep the bytes already received.
    QNetworkReply::close();  // what it held is gone, as with Qt's replies
    body_.clear();
    body_pos_ = 0;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void BoundedGetReply::close() {
    // Once the reply has ended abort() returns at once, so the device has to be closed through the
    // base class.
    if (ended_) {
        QNetworkReply::close();
        return;
    }
    abort();
}

// ---- TLS --------------------------------------------------------------------------------

void BoundedGetReply::ignoreSslErrors() {
    ignore_all_ssl_errors_ = true;
    // Before the first connection socket_ is null and the cast gives null, so only the flag is
    // kept for connectTo to apply.
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_)) {
        ssl->ignoreSslErrors();
    }
}

void BoundedGetReply::ignoreSslErrorsImplementation(const QList<QSslError>& errors) {
    ssl_errors_to_ignore_ = errors;
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_)) {
        ssl->ignoreSslErrors(errors);
    }
}

void BoundedGetReply::sslConfigurationImplementation(QSslConfiguration& configuration) const {
    // A live TLS socket also knows the details of its session, such as the peer's certificate.
    // Without one, the stored settings are returned.
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_)) {
        configuration = ssl->sslConfiguration();
    } else {
        configuration = ssl_configuration_;
    }
}

void BoundedGetReply::setSslConfigurationImplementation(const QSslConfiguration& configuration) {
    // Used by the next connectTo, so a connection already open keeps its settings.
    ssl_configuration_ = configuration;
}

}  // namespace Kavu
