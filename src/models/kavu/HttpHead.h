#pragma once
// The lines of a download's answer as libcurl hands them over, one at a time
// with its line end: each head's status line, field lines and blank line
// (interim 1xx heads first), then, after a chunked body, its trailers.
// libcurl frames the answer and reads its status and fields (CurlGetReply
// takes them from libcurl); this only refuses what RFC 9112 tells a client
// to refuse and libcurl lets through, where a file would be stored from an
// answer read otherwise than its sender framed it, or stored encoded, and it
// bounds what the heads may cost:
//  - a field line that starts with white space (a folded line, or white
//    space before the first field), or has no name before its colon;
//  - a bare CR or a NUL in a line;
//  - at the end of a head, with the status and field values libcurl read: a
//    protocol switch (101); a Transfer-Encoding other than "chunked" alone
//    (the request offers no other coding); Content-Length values that
//    differ or are no number, and a Content-Length beside a
//    Transfer-Encoding;
//  - more than kMaxHeadBytes of lines in all (interim heads and trailers
//    included).
// An interim head is dropped at its end; trailers are counted, not read.
//
//     HttpHead head;
//     switch (head.addLine(line)) {
//     case HttpHead::Line::kEnd:     // status and fields from libcurl
//         if (!head.endHead(status, codings, lengths)) { ... head.errorText() ... }
//         ...
//     case HttpHead::Line::kRefused: ... head.errorText() ...

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace Kavu {

class HttpHead {
public:
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;

    enum class Line {
        kRefused,  // this line, or one before it, was refused
        kStatus,   // the first line of a head
        kField,
        kEnd,      // the blank line that ends a head: endHead comes next
        kTrailer,  // after the final head
    };

    // Takes one line (with its line end, as libcurl hands it over).
    Line addLine(QByteArrayView line);
    // The head whose blank line came last ended with `status`, its
    // Transfer-Encoding field values `codings` and its Content-Length values
    // `lengths` (each field line once, as libcurl read them). An interim
    // head (1xx) is dropped: a status line comes next. False when refused,
    // as for every call after a refusal.
    bool endHead(int status, const QList<QByteArray>& codings, const QList<QByteArray>& lengths);

    // A final head (status 200 or more) was taken, and nothing refused.
    bool isComplete() const { return complete_ && error_.isEmpty(); }
    // The reason phrase of the last status line; empty when it has none.
    const QByteArray& reason() const { return reason_; }
    const QString& errorText() const { return error_; }

private:
    Line refuse(const QString& text);

    bool at_status_ = true;  // the next line starts a head
    bool complete_ = false;
    QByteArray reason_;
    qint64 bytes_ = 0;
    QString error_;
};

}  // namespace Kavu
