/*
 * Parses one HTTP/1.x answer step by step from a buffered device, keeping its place in phase_ so
 * that it can stop wherever the bytes run out and go on at the next call. read() loops over the
 * phases: status line, headers, then a body ended by its length, by chunks or by the connection's
 * close. It returns Head once when the final head is in, and the caller calls again for the body.
 * When the connection closes, finish() decides whether what came was a whole answer. A failure is
 * final: fail() sets the phase, and later calls of read() and finish() report it again.
 */
#include "models/kavu/HttpAnswerReader.h"

#include <QIODevice>

#include <limits>

namespace Kavu {

// Null when no header has the name, which is how onHeadComplete tells an absent header. Repeated
// headers are joined in the order they came: "5" and "5" give "5, 5".
QByteArray HttpAnswerReader::headerValue(const QByteArray& name) const {
    QByteArray value;
    for (const auto& [header, text] : headers_) {
        if (header.compare(name, Qt::CaseInsensitive) == 0) {
            value = value.isNull() ? text : value + ", " + text;
        }
    }
    return value;
}

// Waiting means that the source has too little or that `room`, the most body bytes this call may
// append, is used up. The caller must know which: with no room left, more input alone moves
// nothing on.
HttpAnswerReader::Progress HttpAnswerReader::read(QIODevice* source, qint64 room, QByteArray* body) {
    QByteArray line;
    for (;;) {
        switch (phase_) {
        case Phase::Done:
            return Progress::Done;
        case Phase::Failed:
            return Progress::Failed;
        case Phase::StatusLine:
            if (!takeLine(source, true, &line)) {
                // takeLine returns false both for a line still incomplete and for one too long;
                // only the phase tells them apart.
                return phase_ == Phase::Failed ? Progress::Failed : Progress::Waiting;
            }
            if (!parseStatusLine(line)) {
                return Progress::Failed;
            }
            phase_ = Phase::Headers;
            break;
        case Phase::Headers:
            if (!takeLine(source, true, &line)) {
                return phase_ == Phase::Failed ? Progress::Failed : Progress::Waiting;
            }
            if (line.isEmpty()) {
                const Progress progress = onHeadComplete();
                // Waiting means here that an interim answer was dropped, not that input is short,
                // so the loop goes straight on to the next status line.
                if (progress != Progress::Waiting) {
                    return progress;
                }
            } else if (!addHeaderLine(line)) {
                return Progress::Failed;
            }
            break;
        case Phase::Body: {
            const qint64 max = body_kind_ == BodyKind::Length ? body_left_ : std::numeric_limits<qint64>::max();
            const qint64 taken = takeBody(source, max, &room, body);
            // Checked before `taken`, so the call that takes the last byte reports Done itself.
            if (body_kind_ == BodyKind::Length && body_left_ == 0) {
                phase_ = Phase::Done;
                return Progress::Done;
            }
            if (taken == 0) {
                return Progress::Waiting;
            }
            break;
        }
        case Phase::ChunkSize: {
            if (!takeLine(source, false, &line)) {
                return phase_ == Phase::Failed ? Progress::Failed : Progress::Waiting;
            }
            const qsizetype extension = line.indexOf(';');
            const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
            bool ok = false;
            // Fifteen hex digits are at most 60 bits, so the size can't overflow a qint64.
            // "1a;name=x" gives 26; an empty size leaves `ok` false.
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            // toLongLong takes a sign, which a chunk size may not have; "-0" would otherwise pass
            // as the last chunk.
            if (!ok || size < 0 || digits.startsWith('-') || digits.startsWith('+')) {
                return fail(QStringLiteral("Invalid chunk size"));
            }
            body_left_ = size;
            phase_ = size == 0 ? Phase::Trailers : Phase::ChunkData;
            break;
        }
        case Phase::ChunkData: {
            const qint64 taken = takeBody(source, body_left_, &room, body);
            if (body_left_ == 0) {
                phase_ = Phase::ChunkEnd;
            } else if (taken == 0) {
                return Progress::Waiting;
            }
            break;
        }
        // The line break after a chunk's data isn't counted in its size, so an empty line must
        // come before the next size.
        case Phase::ChunkEnd:
            if (!takeLine(source, false, &line)) {
                return phase_ == Phase::Failed ? Progress::Failed : Progress::Waiting;
            }
            if (!line.isEmpty()) {
                return fail(QStringLiteral("Invalid chunk end"));
            }
            phase_ = Phase::ChunkSize;
            break;
        // Trailer lines are read up to the empty line and dropped, but they count towards the
        // head's limit.
        case Phase::Trailers:
            if (!takeLine(source, true, &line)) {
                return phase_ == Phase::Failed ? Progress::Failed : Progress::Waiting;
            }
            if (line.isEmpty()) {
                phase_ = Phase::Done;
                return Progress::Done;
            }
            break;
        }
    }
}

// Only a body that runs until the close is completed by it; in any other unfinished phase the
// answer was cut short. The source isn't looked at here, so read() must have taken the buffered
// bytes before.
HttpAnswerReader::Progress HttpAnswerReader::finish() {
    if (phase_ == Phase::Done || phase_ == Phase::Failed) {
        return phase_ == Phase::Done ? Progress::Done : Progress::Failed;
    }
    if (phase_ == Phase::Body && body_kind_ == BodyKind::UntilClose) {
        phase_ = Phase::Done;
        return Progress::Done;
    }
    return fail(QStringLiteral("Connection closed before the answer was complete"));
}

// Takes one line without its line end, or nothing until the whole line is there. `head` adds it to
// the head's total; chunk lines are left out, as their number grows with the body.
bool HttpAnswerReader::takeLine(QIODevice* source, bool head, QByteArray* line) {
    if (!source->canReadLine()) {
        // Without this limit, a line that never ends would be waited for while the source's buffer
        // grows.
        if (source->bytesAvailable() >= kMaxLineBytes) {
            fail(QStringLiteral("HTTP line too long"));
        }
        return false;
    }
    QByteArray raw = source->readLine(kMaxLineBytes);
    if (!raw.endsWith('\n')) {
        fail(QStringLiteral("HTTP line too long"));
        return false;
    }
    if (head) {
        // Not reset after an interim answer, so a run of them shares one limit with the final head
        // and the trailers.
        head_bytes_ += raw.size();
        if (head_bytes_ > kMaxHeadBytes) {
            fail(QStringLiteral("HTTP head too long"));
            return false;
        }
    }
    raw.chop(1);
    if (raw.endsWith('\r')) {
        raw.chop(1);
    }
    *line = raw;
    return true;
}

bool HttpAnswerReader::parseStatusLine(const QByteArray& line) {
    // "HTTP/1.1 200 OK"; the reason may be empty.
    const qsizetype first_space = line.indexOf(' ');
    const QByteArray code = first_space < 0 ? QByteArray() : line.mid(first_space + 1, 3);
    bool ok = code.size() == 3;
    for (const char digit : code) {
        ok = ok && digit >= '0' && digit <= '9';
    }
    // In "HTTP/1.1 200 OK" the space is at 8, the code at 9 to 11 and `after` is 12. The tests
    // below run in an order that keeps at() inside the line and the code.
    const qsizetype after = first_space + 4;
    if (!line.startsWith("HTTP/1.") || first_space != 8 || !ok || (line.size() > after && line.at(after) != ' ') ||
        code.at(0) == '0') {
        fail(QStringLiteral("Invalid HTTP status line"));
        return false;
    }
    status_ = code.toInt();
    reason_ = line.mid(after).trimmed();
    return true;
}

bool HttpAnswerReader::addHeaderLine(const QByteArray& line) {
    // "X: a" followed by a line "\tb" gives the value "a b".
    if ((line.startsWith(' ') || line.startsWith('\t')) && !headers_.isEmpty()) {
        headers_.last().second += ' ' + line.trimmed();  // a folded line continues the one before
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        fail(QStringLiteral("Invalid HTTP header line"));
        return false;
    }
    headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

HttpAnswerReader::Progress HttpAnswerReader::onHeadComplete() {
    if (status_ < 200) {
        if (status_ == 101) {
            return fail(QStringLiteral("Unexpected protocol switch"));
        }
        // The interim headers must go, or they would mix with the final answer's and could decide
        // how its body ends.
        phase_ = Phase::StatusLine;  // an interim answer: the real one follows
        headers_.clear();
        return Progress::Waiting;
    }
    const QByteArray encoding = headerValue("transfer-encoding").trimmed().toLower();
    const QByteArray length = headerValue("content-length");
    body_length_ = -1;
    // These answers have no body whatever their headers say; waiting for a stated length would
    // hang.
    if (status_ == 204 || status_ == 304) {
        body_kind_ = BodyKind::None;
    } else if (!encoding.isNull()) {
        // Transfer-Encoding wins over Content-Length, and body_length_ then stays -1. If chunked
        // isn't the last coding, only the close can end the body.
        body_kind_ = encoding.endsWith("chunked") ? BodyKind::Chunked : BodyKind::UntilClose;
    } else if (!length.isNull()) {
        // Repeated, it must say the same each time.
        qint64 value = -1;
        for (const QByteArray& part : length.split(',')) {
            const QByteArray digits = part.trimmed();
            // Eighteen digits fit a qint64. "5, 5" is taken as 5, while "5, 6" or an empty part
            // fails.
            bool ok = !digits.isEmpty() && digits.size() <= 18;
            for (const char digit : digits) {
                ok = ok && digit >= '0' && digit <= '9';
            }
            if (!ok || (value >= 0 && digits.toLongLong() != value)) {
                return fail(QStringLiteral("Invalid Content-Length"));
            }
            value = digits.toLongLong();
        }
        body_kind_ = BodyKind::Length;
        body_length_ = value;
        body_left_ = value;
    } else {
        body_kind_ = BodyKind::UntilClose;
    }
    switch (body_kind_) {
    case BodyKind::None:
        phase_ = Phase::Done;
        break;
    case BodyKind::Length:
        phase_ = body_left_ == 0 ? Phase::Done : Phase::Body;
        break;
    case BodyKind::Chunked:
        phase_ = Phase::ChunkSize;
        break;
    case BodyKind::UntilClose:
        phase_ = Phase::Body;
        break;
    }
    // Head is returned even if the phase is Done already; the next read() reports that.
    return Progress::Head;
}

// Takes the least of what the body still needs, the room and what is buffered: with 100, 40 and 60
// it takes 40, leaving 60 and no room. The counters follow the bytes really read, which may be
// fewer than asked for.
qint64 HttpAnswerReader::takeBody(QIODevice* source, qint64 max_bytes, qint64* room, QByteArray* body) {
    const qint64 count = qMin(qMin(max_bytes, *room), source->bytesAvailable());
    if (count <= 0) {
        return 0;
    }
    const QByteArray bytes = source->read(count);
    body->append(bytes);
    body_left_ -= bytes.size();
    body_read_ += bytes.size();
    *room -= bytes.size();
    return bytes.size();
}

HttpAnswerReader::Progress HttpAnswerReader::fail(const QString& text) {
    phase_ = Phase::Failed;
    error_ = text;
    return Progress::Failed;
}

}  // namespace Kavu
