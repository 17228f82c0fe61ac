/*
 * Serves one client socket: incoming bytes gather in buffer_, a whole request is cut off the
 * front, the handler turns it into a response, and the head goes out followed by the body. Short
 * bodies are written at once; generated, chunked or stalling ones are fed to the socket piece by
 * piece as it drains. busy_ is set from the moment a request is taken until its answer is
 * finished, so pipelined requests are answered in order. A list shared by the connections lets
 * running streams be cut from outside.
 */
#include "server/FakeHttpConnection.h"

#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <limits>

#include "FakeFileContent.h"

namespace vynoa::fake {
namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kMaxBodyBytes = 64LL * 1024 * 1024;
constexpr qint64 kChunkBytes = 256 * 1024;
// Pump stops filling the socket at this mark, so even an endless body takes little memory.
constexpr qint64 kMaxQueuedBytes = 1024 * 1024;

// Every connection alive, for EndStreams.
QList<FakeHttpConnection*>& Connections() {
    static QList<FakeHttpConnection*> connections;
    return connections;
}

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

QByteArray FakeHttpRequest::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool FakeHttpRequest::HasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Replaces a header already set, so a scripted value takes the place of a default one instead of
// being sent beside it.
void FakeHttpResponse::SetHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

FakeHttpConnection::FakeHttpConnection(QTcpSocket* socket, bool tls, Handler handler, QObject* parent)
    : QObject(parent), socket_(socket), tls_(tls), handler_(std::move(handler)) {
    Connections().append(this);
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &FakeHttpConnection::OnReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &FakeHttpConnection::Pump);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        // Pump also counts encrypted bytes as queued, so it has to be woken when those drain.
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &FakeHttpConnection::Pump);
    }
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        ReportTransfer(true);  // a body cut short by the client ends here
        // Deleted later, because the signal can arrive while one of this object's own methods is
        // still running.
        deleteLater();
    });
    // Bytes that came in before readyRead was connected raise no new signal, so they are read
    // here.
    OnReadyRead();
}

FakeHttpConnection::~FakeHttpConnection() {
    Connections().removeAll(this);
}

void FakeHttpConnection::EndStreams() {
    // abort() leads to deleteLater(), not to deletion on the spot, so the list does not change
    // during this loop.
    for (FakeHttpConnection* connection : std::as_const(Connections())) {
        if (connection->streaming_ && connection->socket_) {
            // Cleared before abort() so that Pump writes nothing more; the report that the
            // disconnect makes afterwards finds no observer left.
            connection->streaming_ = false;
            connection->ReportTransfer(true);
            connection->socket_->abort();
        }
    }
}

void FakeHttpConnection::OnReadyRead() {
    if (!socket_) {
        return;
    }
    buffer_ += socket_->readAll();
    if (busy_) {
        return;  // one request at a time; the rest waits in the buffer
    }
    FakeHttpRequest request;
    bool bad = false;
    // When neither branch is taken, the request is still incomplete or TakeRequest has already
    // sent its own error answer.
    if (TakeRequest(&request, &bad)) {
        Answer(request);
    } else if (bad) {
        Fail(400);
    }
}

// The buffer is cut only once head and body are both complete, so a partial request is parsed
// again from its start when more bytes arrive. A false result with bad unset means wait, or that
// Fail has already answered.
bool FakeHttpConnection::TakeRequest(FakeHttpRequest* request, bool* bad) {
    const qsizetype header_end = buffer_.indexOf("\r\n\r\n");
    if (header_end < 0) {
        *bad = buffer_.size() > kMaxHeaderBytes;
        return false;
    }
    const QList<QByteArray> lines = buffer_.left(header_end).split('\n');
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    if (request_line.size() != 3 || !request_line.at(2).startsWith("HTTP/1.")) {
        *bad = true;
        return false;
    }
    request->method = request_line.at(0);
    request->target = request_line.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            *bad = !line.isEmpty();
            if (*bad) {
                return false;
            }
            continue;
        }
        request->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Request bodies are measured by Content-Length alone, so any transfer coding is refused. bad
    // stays false here, or OnReadyRead would send a second answer.
    if (!request->Header("Transfer-Encoding").isEmpty()) {
        Fail(411);
        return false;
    }
    bool ok = true;
    const QByteArray length_text = request->Header("Content-Length");
    const qint64 length = length_text.isEmpty() ? 0 : length_text.toLongLong(&ok);
    if (!ok || length < 0 || length > kMaxBodyBytes) {
        // 67108865 is one byte over the limit and gives 413, while "abc" or "-1" gives 400.
        Fail(ok && length > kMaxBodyBytes ? 413 : 400);
        return false;
    }
    const qsizetype body_start = header_end + 4;
    if (buffer_.size() - body_start < length) {
        return false;
    }
    request->body = buffer_.mid(body_start, static_cast<qsizetype>(length));
    // Bytes after this body belong to the next request and stay in the buffer.
    buffer_.remove(0, body_start + static_cast<qsizetype>(length));

    // A request through a proxy names the whole address (absolute form).
    const bool absolute = request->target.startsWith("http://") || request->target.startsWith("https://");
    // QUrl needs a scheme and host: "/files/a?size=5" is parsed behind a made-up host into path
    // "/files/a" and query "size=5".
    const QUrl url = QUrl::fromEncoded(absolute ? request->target : "http://fake" + request->target);
    request->path = url.path();
    request->query = QUrlQuery(url);
    request->tls = tls_;
    request->peer_port = socket_->peerPort();
    const QByteArray connection = request->Header("Connection").toLower();
    // HTTP/1.1 stays open unless told to close; an older version closes unless it asks for
    // keep-alive.
    keep_alive_ = request_line.at(2) == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
    return true;
}

void FakeHttpConnection::Answer(const FakeHttpRequest& request) {
    busy_ = true;
    FakeHttpResponse response = handler_(request);
    // Set before any delay, so a client that leaves while waiting is still reported, with 0 bytes
    // sent.
    on_transfer_ = response.on_transfer;
    transfer_start_ = response.stream_offset;
    stream_pos_ = response.stream_offset;
    if (response.delay_ms > 0) {
        const QPointer<FakeHttpConnection> self(this);
        QTimer::singleShot(response.delay_ms, this, [self, response]() mutable {
            if (self) {
                self->Write(std::move(response));
            }
        });
        return;
    }
    Write(std::move(response));
}

void FakeHttpConnection::Write(FakeHttpResponse response) {
    if (!socket_) {
        return;
    }
    // Raw bytes replace the whole answer, head included. disconnectFromHost() lets them drain
    // before it closes.
    if (response.close_without_answer || !response.raw.isEmpty()) {
        ReportTransfer(true);
        socket_->write(response.raw);
        socket_->disconnectFromHost();
        return;
    }
    const qint64 body_length = response.stream_length >= 0 ? response.stream_length : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + QByteArray::number(body_length) + "\r\n";
    }
    if (!keep_alive_) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    socket_->write(head);

    stream_stop_ = response.drop_after;
    stream_stall_ = response.stall_after;
    chunked_ = response.chunked;
    chunk_bytes_ = response.chunk_bytes;
    // The extension is padded to the length asked for: 10 gives ";x=" and seven "e"; values from 1
    // to 3 give just ";x=".
    chunk_extension_ = response.chunk_extension > 0
                           ? ";x=" + QByteArray(qMax<qint64>(0, response.chunk_extension - 3), 'e')
                           : QByteArray();
    if (response.stream_length >= 0 || response.chunked || response.stall_after >= 0) {
        if (response.stream_length < 0 && !response.chunked) {
            response.stream_length = response.body.size();  // a literal body that stalls
        }
        streaming_ = true;
        rate_ = qMax<qint64>(0, response.rate);
        rate_ready_ = true;
        // Makes ticks still pending from an earlier body on this connection count for nothing.
        stream_generation_ += 1;
        stream_pos_ = response.stream_offset;
        // A chunked body without a length has no end of its own and runs until it is dropped,
        // stalled or cut.
        stream_end_ = response.stream_length >= 0 ? response.stream_offset + response.stream_length
                                                  : std::numeric_limits<qint64>::max();
        // Limits arrive as counts of body bytes but are compared with file positions: offset 1000
        // and drop_after 200 stop at 1200.
        if (stream_stop_ >= 0) {
            stream_stop_ += response.stream_offset;
        }
        if (stream_stall_ >= 0) {
            stream_stall_ += response.stream_offset;
        }
        // literal_ is indexed by stream_pos_ itself, so it fits only a body that starts at 0; when
        // it is empty, Pump generates the bytes.
        literal_ = response.stream_length >= 0 && response.stream_offset == 0 && !response.body.isEmpty()
                       ? response.body
                       : QByteArray();
        Pump();
        return;
    }
    // The head has already announced the full length, so the client sees a body that was cut
    // short.
    if (stream_stop_ >= 0 && stream_stop_ < response.body.size()) {
        socket_->write(response.body.left(static_cast<qsizetype>(stream_stop_)));
        socket_->disconnectFromHost();
        return;
    }
    socket_->write(response.body);
    Done();
}

void FakeHttpConnection::Pump() {
    if (!streaming_ || !socket_) {
        return;
    }
    if (rate_ > 0 && !rate_ready_) {
        return;  // the next tenth of a second goes on
    }
    const bool throttled = rate_ > 0;
    // Slow rates go in tenths of a second (below ten bytes a second, a byte
    // at a time), fast ones in hundredths, so that no burst is much larger
    // than what a client takes off at once.
    const int tick_ms = rate_ >= 1000 * 1000 ? 10 : (rate_ > 0 && rate_ < 10 ? static_cast<int>(1000 / rate_) : 100);
    while (stream_pos_ < stream_end_ && QueuedBytes() < kMaxQueuedBytes) {
        qint64 chunk = qMin(throttled ? qMax<qint64>(1, rate_ * tick_ms / 1000) : kChunkBytes, stream_end_ - stream_pos_);
        if (stream_stop_ >= 0) {
            chunk = qMin(chunk, stream_stop_ - stream_pos_);
        }
        if (stream_stall_ >= 0) {
            chunk = qMin(chunk, stream_stall_ - stream_pos_);
        }
        if (chunked_ && chunk_bytes_ > 0) {
            chunk = qMin(chunk, chunk_bytes_);
        }
        // Zero means the position has reached the drop or stall point; the checks after the loop
        // decide what follows.
        if (chunk <= 0) {
            break;
        }
        const QByteArray bytes = literal_.isEmpty() ? FakeFileBytes(stream_pos_, chunk)
                                                    : literal_.mid(static_cast<qsizetype>(stream_pos_),
                                                                   static_cast<qsizetype>(chunk));
        if (chunked_) {
            // Each piece is framed by its size in hex, so 262144 bytes are announced as "40000".
            socket_->write(QByteArray::number(bytes.size(), 16) + chunk_extension_ + "\r\n" + bytes + "\r\n");
        } else {
            socket_->write(bytes);
        }
        stream_pos_ += chunk;
        if (throttled) {
            rate_ready_ = false;
            QTimer::singleShot(tick_ms, this, [this, generation = stream_generation_] {
                if (generation != stream_generation_) {
                    return;  // a tick of an earlier body
                }
                rate_ready_ = true;
                Pump();
            });
            break;
        }
    }
    ReportTransfer(false);
    // busy_ stays set, so later requests on this connection are not answered either. A stall point
    // at or beyond the end has no effect.
    if (stream_stall_ >= 0 && stream_pos_ >= stream_stall_ && stream_pos_ < stream_end_) {
        streaming_ = false;  // the rest never comes; the connection stays open
        return;
    }
    if (stream_stop_ >= 0 && stream_pos_ >= stream_stop_ && stream_pos_ < stream_end_) {
        streaming_ = false;
        ReportTransfer(true);
        socket_->disconnectFromHost();  // drops the rest of the body
        return;
    }
    if (stream_pos_ >= stream_end_) {
        streaming_ = false;
        if (chunked_) {
            // The zero-size chunk tells the client that the body is complete.
            socket_->write("0\r\n\r\n");
        }
        ReportTransfer(true);
        Done();
    }
}

qint64 FakeHttpConnection::QueuedBytes() const {
    // Over TLS, bytesToWrite() counts only what waits to be encrypted, which
    // the socket encrypts all at once: what waits to go out encrypted counts
    // too, or a client slower than the encryption makes the queue endless.
    const auto* ssl = qobject_cast<const QSslSocket*>(socket_.data());
    return socket_->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

void FakeHttpConnection::ReportTransfer(bool ended) {
    if (!on_transfer_) {
        return;
    }
    // The copy keeps the callback callable after the member is cleared. It is given a count, not a
    // position: a range from 500 that has reached 700 reports 200.
    const auto report = on_transfer_;
    if (ended) {
        on_transfer_ = nullptr;  // once
    }
    report(stream_pos_ - transfer_start_, ended);
}

void FakeHttpConnection::Done() {
    if (!socket_) {
        return;
    }
    if (!keep_alive_) {
        socket_->disconnectFromHost();
        return;
    }
    busy_ = false;
    if (!buffer_.isEmpty()) {
        // Goes through the event loop, so a row of pipelined requests does not nest calls ever
        // deeper.
        QTimer::singleShot(0, this, &FakeHttpConnection::OnReadyRead);
    }
}

void FakeHttpConnection::Fail(int status) {
    // After a malformed request the start of the next one is unknown, so the buffer is dropped,
    // further input is left unanswered and the connection closes behind the error.
    keep_alive_ = false;
    busy_ = true;
    buffer_.clear();
    FakeHttpResponse response;
    response.status = status;
    Write(response);
}

}  // namespace vynoa::fake
