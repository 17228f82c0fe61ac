/*
 * Turns a project path into a one-line request and back, and classifies the reply bytes received
 * so far. Encode and Parse apply the same path check, IsAcceptablePath, to the raw bytes before
 * encoding and after decoding. Parse fills the object's kind and both forms of the path, while the
 * other functions keep no state.
 */
#include "app/HandOverRequest.h"

#include <QFile>

namespace vynoa {

namespace {

constexpr char kHead[] = "vynoa/1";
constexpr char kOpen[] = "open";
constexpr char kRaise[] = "raise";

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The path's bytes as they stand on the line: unreserved characters, "/"
// and whole "%XX" escapes only.
bool IsWellFormedField(const QByteArray& field) {
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '%') {
            // Both digits must lie inside the field: in "%4" i is 0 and the size 2, so 0 + 2 >= 2
            // rejects it.
            if (i + 2 >= field.size() || !IsHexDigit(field.at(i + 1)) || !IsHexDigit(field.at(i + 2))) {
                return false;
            }
            i += 2;
        } else if (c != '/' && !IsUnreserved(c)) {
            return false;
        }
    }
    return true;
}

bool IsAcceptablePath(const QByteArray& bytes) {
    return !bytes.isEmpty() && bytes.size() <= HandOverRequest::kMaxPathBytes && bytes.at(0) == '/' &&
           !bytes.contains('\0');
}

}  // namespace

const QByteArray HandOverRequest::kAcknowledgement = QByteArrayLiteral("ok\n");
const QByteArray HandOverRequest::kQueued = QByteArrayLiteral("queued\n");

QByteArray HandOverRequest::Encode(const QString& path) {
    return Encode(QFile::encodeName(path));
}

QByteArray HandOverRequest::Encode(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return QByteArray(kHead) + ' ' + kRaise + '\n';
    }
    if (!IsAcceptablePath(bytes)) {
        return QByteArray();
    }
    // Slashes are kept as they are, so "/a b" becomes "vynoa/1 open /a%20b" and a line break.
    return QByteArray(kHead) + ' ' + kOpen + ' ' + bytes.toPercentEncoding("/") + '\n';
}

bool HandOverRequest::IsComplete(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\n');
    return end >= 0 && end < kMaxLineBytes;
}

HandOverRequest::Answer HandOverRequest::ReadAnswer(const QByteArray& received) {
    // With "queued\nok" the rest is "ok", the start of an acknowledgement, so the answer is still
    // kQueued; a second "queued\n" is invalid.
    const bool queued = received.startsWith(kQueued);
    const QByteArray rest = queued ? received.mid(kQueued.size()) : received;
    if (rest == kAcknowledgement) {
        return Answer::kTaken;
    }
    // Nothing (more) yet, or the beginning of an answer.
    if (kAcknowledgement.startsWith(rest)) {
        return queued ? Answer::kQueued : Answer::kNone;
    }
    if (!queued && kQueued.startsWith(rest)) {
        return Answer::kNone;
    }
    return Answer::kInvalid;
}

bool HandOverRequest::Parse(const QByteArray& line) {
    // Cleared first, so a failed parse leaves nothing from an earlier line.
    kind_ = Kind::kInvalid;
    path_.clear();
    native_path_.clear();
    QByteArray text = line;
    if (text.endsWith('\n')) {
        text.chop(1);
    }
    if (text.size() >= kMaxLineBytes || text.contains('\n') || text.contains('\r')) {
        return false;
    }
    // split keeps empty fields, so a doubled or trailing blank changes the count and the line is
    // refused.
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() < 2 || fields.at(0) != kHead) {
        return false;
    }
    if (fields.size() == 2 && fields.at(1) == kRaise) {
        kind_ = Kind::kRaise;
        return true;
    }
    if (fields.size() != 3 || fields.at(1) != kOpen || !IsWellFormedField(fields.at(2))) {
        return false;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(fields.at(2));
    // Checked after decoding, since "%00" is well formed on the line but decodes to a NUL.
    if (!IsAcceptablePath(bytes)) {
        return false;
    }
    kind_ = Kind::kOpen;
    path_ = QFile::decodeName(bytes);
    native_path_ = bytes;
    return true;
}

bool HandOverRequest::IsRepresentable(const QByteArray& native_path) {
    return QFile::encodeName(QFile::decodeName(native_path)) == native_path;
}

}  // namespace vynoa
