#pragma once
// The head of a download's answer as libcurl hands it over, one line at a
// time with its line end: the status line, the header lines, the blank
// line; after a chunked body, its trailers. libcurl frames the answer and
// refuses most malformed ones itself; this refuses what RFC 9112 tells a
// client to refuse and libcurl lets through, and bounds the head:
//  - a header line that starts with white space (a folded line, or white
//    space before the first header field);
//  - a bare CR or a NUL in a header line;
//  - a Transfer-Encoding other than "chunked" alone: the request offers no
//    other coding, and a body is never stored encoded;
//  - Content-Length values that differ, or that are no number, and a
//    Content-Length beside a Transfer-Encoding;
//  - more than kMaxHeadBytes of lines in all (interim answers and trailers
//    included).
// Interim answers (1xx) are dropped at their blank line; trailers are
// counted, not kept.
//
//     HttpHead head;
//     if (!head.addLine(line)) { ... head.errorText() ... }
//     if (head.isComplete()) { ... head.status(), head.headers() ... }

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace Kavu {

class HttpHead {
public:
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;

    // Takes one line; false when it (or the head it completes) is refused,
    // and for every line after that.
    bool addLine(QByteArrayView line);

    // The final head (status 200 or more) has come, and was not refused.
    bool isComplete() const { return complete_ && error_.isEmpty(); }
    int status() const { return status_; }
    const QByteArray& reason() const { return reason_; }
    // The header fields of the final head, names and values trimmed.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The values of a header field, joined by ", "; null when absent.
    QByteArray headerValue(QByteArrayView name) const;
    const QString& errorText() const { return error_; }

private:
    bool refuse(const QString& text);
    bool takeStatusLine(QByteArrayView line);
    // The blank line: an interim answer is dropped, the final head checked.
    bool endHead();

    bool complete_ = false;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    qint64 bytes_ = 0;
    QString error_;
};

}  // namespace Kavu
