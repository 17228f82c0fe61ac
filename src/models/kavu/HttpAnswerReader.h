#pragma once
// Reads one HTTP/1.1 answer from a device (a socket) within fixed bounds:
// a head line at most 16 KiB, the head (trailers included) at most 64 KiB,
// and body bytes only as far as the caller has room. Interim answers (1xx)
// are skipped; the body is framed by Transfer-Encoding: chunked, by
// Content-Length, or runs until the connection closes (none for 204 and
// 304). Takes nothing off the device it cannot keep.
//
//     HttpAnswerReader reader;
//     switch (reader.read(socket, room, &body)) { ... }

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

namespace Kavu {

class HttpAnswerReader {
public:
    enum class Progress {
        Waiting,  // for more bytes, or for room
        Head,     // the final head is complete (once, before any body byte)
        Done,     // the answer is complete (once)
        Failed,   // malformed or past a bound: errorText()
    };

    static constexpr qint64 kMaxLineBytes = 16 * 1024;
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;

    // Reads what `source` holds: the head, then body bytes appended to
    // `body`, no more than `room` of them in this call.
    Progress read(QIODevice* source, qint64 room, QByteArray* body);
    // The connection closed and everything it brought was read: Done for a
    // body that runs until the close, Failed for an answer cut short.
    Progress finish();

    int status() const { return status_; }
    const QByteArray& reason() const { return reason_; }
    // The header lines of the final head, as they came.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The values of a header, joined by ", "; null when absent.
    QByteArray headerValue(const QByteArray& name) const;
    // The announced body length, or -1.
    qint64 bodyLength() const { return body_length_; }
    // Body bytes read so far.
    qint64 bodyRead() const { return body_read_; }
    const QString& errorText() const { return error_; }

private:
    enum class Phase { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };
    enum class BodyKind { None, Length, Chunked, UntilClose };

    // One line without its line end; false while none is complete (or the
    // reading failed).
    bool takeLine(QIODevice* source, bool head, QByteArray* line);
    bool parseStatusLine(const QByteArray& line);
    bool addHeaderLine(const QByteArray& line);
    // The head is complete: the answer is skipped (interim) or its body framed.
    Progress onHeadComplete();
    // Body bytes, at most `max_bytes` and the room left.
    qint64 takeBody(QIODevice* source, qint64 max_bytes, qint64* room, QByteArray* body);
    Progress fail(const QString& text);

    Phase phase_ = Phase::StatusLine;
    BodyKind body_kind_ = BodyKind::None;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    qint64 head_bytes_ = 0;
    qint64 body_length_ = -1;
    qint64 body_left_ = 0;  // of the length, or of the current chunk
    qint64 body_read_ = 0;
    QString error_;
};

}  // namespace Kavu
