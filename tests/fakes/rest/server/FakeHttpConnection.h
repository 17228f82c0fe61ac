#pragma once
// One client connection of the fake REST server: reads HTTP/1.1 requests
// (Content-Length bodies, keep-alive), hands each to the service and writes
// its answer, which may be delayed, dropped part-way or never given.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>

#include <functional>

namespace vynoa::fake {

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QString path;       // decoded path without the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool tls = false;

    // The value of a header (name without regard to case); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
};

struct FakeHttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A generated file body (FakeFileBytes) from stream_offset on, of
    // stream_length bytes, written as the socket drains; -1: `body` instead.
    qint64 stream_offset = 0;
    qint64 stream_length = -1;
    qint64 drop_after = -1;      // close the connection after that many body bytes
    bool close_without_answer = false;
    int delay_ms = 0;
    // A generated body goes out at about this many bytes per second (in
    // tenths, every 100 ms); 0: as fast as the socket drains.
    qint64 rate = 0;
    // Told of a generated body's progress: the bytes handed to the socket so
    // far, and once `ended` (all written, or the connection closed first).
    std::function<void(qint64 sent, bool ended)> on_transfer;

    void SetHeader(const QByteArray& name, const QByteArray& value);
};

class FakeHttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;

    FakeHttpConnection(QTcpSocket* socket, bool tls, Handler handler, QObject* parent = nullptr);

private:
    void OnReadyRead();
    // Takes one whole request off the buffer; false when more bytes are needed.
    bool TakeRequest(FakeHttpRequest* request, bool* bad);
    void Answer(const FakeHttpRequest& request);
    void Write(FakeHttpResponse response);
    void Pump();
    void Done();
    void Fail(int status);
    // Reports the generated body's progress to the response's observer.
    void ReportTransfer(bool ended);

    QPointer<QTcpSocket> socket_;
    bool tls_;
    Handler handler_;
    QByteArray buffer_;
    bool busy_ = false;
    bool keep_alive_ = true;
    // The generated body being written.
    qint64 stream_pos_ = 0;
    qint64 stream_end_ = 0;
    qint64 stream_stop_ = -1;  // close when the position reaches it
    bool streaming_ = false;
    // Throttled bodies: bytes per second, and whether the next tenth may go.
    qint64 rate_ = 0;
    bool rate_ready_ = true;
    std::function<void(qint64, bool)> on_transfer_;
    qint64 transfer_start_ = 0;
};

}  // namespace vynoa::fake
