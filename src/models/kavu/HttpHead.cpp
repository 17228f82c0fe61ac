/*
 * Judges an HTTP answer's head line by line and stops at the first thing it refuses. addLine
 * counts and classifies each line; once it reports the blank line as kEnd, endHead weighs the
 * status and the framing headers, then either expects another status line or marks the head
 * complete. Later lines count as trailers. A refusal is final: both methods keep failing after it.
 */
#include "models/kavu/HttpHead.h"

namespace Kavu {
namespace {

// False for empty text, and for signs, which toLongLong would accept.
bool IsDigits(QByteArrayView text, qsizetype max_digits) {
    if (text.isEmpty() || text.size() > max_digits) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

HttpHead::Line HttpHead::addLine(QByteArrayView line) {
    if (!error_.isEmpty()) {
        return Line::kRefused;
    }
    // Never reset, so interim heads, the final head and trailers share one limit, line ends
    // included.
    bytes_ += line.size();
    if (bytes_ > kMaxHeadBytes) {
        return refuse(QStringLiteral("HTTP head past %1 bytes").arg(kMaxHeadBytes));
    }
    if (complete_) {
        return Line::kTrailer;  // counted, not read
    }
    QByteArrayView text = line;
    if (text.endsWith('\n')) {
        text.chop(1);
        if (text.endsWith('\r')) {
            text.chop(1);
        }
    }
    if (text.contains('\0')) {
        return refuse(QStringLiteral("NUL in the HTTP head"));
    }
    if (text.contains('\r')) {
        return refuse(QStringLiteral("Bare CR in the HTTP head"));
    }
    if (at_status_) {
        // "HTTP/1.1 404 Not Found": libcurl reads the status; the reason is
        // what follows it.
        at_status_ = false;
        // In the example the spaces are at 8 and 12, so the reason starts at 13; without a second
        // space it is empty.
        const qsizetype code = text.indexOf(' ');
        const qsizetype reason = code < 0 ? -1 : text.indexOf(' ', code + 1);
        reason_ = reason < 0 ? QByteArray() : text.sliced(reason + 1).trimmed().toByteArray();
        return Line::kStatus;
    }
    if (text.isEmpty()) {
        return Line::kEnd;
    }
    if (text.front() == ' ' || text.front() == '\t') {
        return refuse(QStringLiteral("Folded or indented HTTP header line"));
    }
    // Catches both a missing colon (-1) and an empty name (0).
    if (text.indexOf(':') <= 0) {
        return refuse(QStringLiteral("Invalid HTTP header line"));
    }
    return Line::kField;
}

bool HttpHead::endHead(int status, const QList<QByteArray>& codings, const QList<QByteArray>& lengths) {
    if (!error_.isEmpty()) {
        return false;
    }
    if (status == 101) {
        refuse(QStringLiteral("Unexpected protocol switch"));
        return false;
    }
    // 101 must be ruled out before this, or it would pass as interim.
    if (status < 200) {
        at_status_ = true;  // an interim head: the real one follows
        return true;
    }
    if (!codings.isEmpty()) {
        // The whole value is compared, so "gzip, chunked" in one field is refused too.
        if (codings.size() > 1 || codings.first().trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            refuse(QStringLiteral("Transfer-Encoding \"%1\" refused").arg(QString::fromLatin1(codings.join(", "))));
            return false;
        }
        if (!lengths.isEmpty()) {
            refuse(QStringLiteral("Content-Length beside Transfer-Encoding"));
            return false;
        }
    }
    if (!lengths.isEmpty()) {
        // Repeated (in one field or several), it must say the same each time.
        const QByteArray joined = lengths.join(',');
        const QList<QByteArray> values = joined.split(',');
        for (const QByteArray& value : values) {
            // Eighteen digits always fit a qint64. "5, 5" passes; "5, 6" and "5," do not.
            if (!IsDigits(value.trimmed(), 18) ||
                value.trimmed().toLongLong() != values.first().trimmed().toLongLong()) {
                refuse(QStringLiteral("Invalid Content-Length \"%1\"").arg(QString::fromLatin1(joined)));
                return false;
            }
        }
    }
    complete_ = true;
    return true;
}

HttpHead::Line HttpHead::refuse(const QString& text) {
    // A non-empty error_ is itself the refused state; the first text is kept.
    if (error_.isEmpty()) {
        error_ = text;
    }
    return Line::kRefused;
}

}  // namespace Kavu
