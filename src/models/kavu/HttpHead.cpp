#include "models/kavu/HttpHead.h"

namespace Kavu {
namespace {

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

QByteArray HttpHead::headerValue(QByteArrayView name) const {
    QByteArray value;
    for (const auto& [header, text] : headers_) {
        if (QByteArrayView(header).compare(name, Qt::CaseInsensitive) == 0) {
            value = value.isNull() ? text : value + ", " + text;
        }
    }
    return value;
}

bool HttpHead::addLine(QByteArrayView line) {
    if (!error_.isEmpty()) {
        return false;
    }
    bytes_ += line.size();
    if (bytes_ > kMaxHeadBytes) {
        return refuse(QStringLiteral("HTTP head past %1 bytes").arg(kMaxHeadBytes));
    }
    if (complete_) {
        return true;  // a trailer: counted, not kept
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
    if (status_ == 0) {
        return takeStatusLine(text);
    }
    if (text.isEmpty()) {
        return endHead();
    }
    if (text.front() == ' ' || text.front() == '\t') {
        return refuse(QStringLiteral("Folded or indented HTTP header line"));
    }
    const qsizetype colon = text.indexOf(':');
    const QByteArrayView name = colon > 0 ? text.first(colon).trimmed() : QByteArrayView();
    if (name.isEmpty()) {
        return refuse(QStringLiteral("Invalid HTTP header line"));
    }
    headers_.append({name.toByteArray(), text.sliced(colon + 1).trimmed().toByteArray()});
    return true;
}

bool HttpHead::takeStatusLine(QByteArrayView line) {
    // "HTTP/1.1 200 OK"; the reason may be missing.
    const qsizetype space = line.indexOf(' ');
    const QByteArrayView code = space > 0 ? line.sliced(space + 1).first(qMin<qsizetype>(3, line.size() - space - 1))
                                          : QByteArrayView();
    const qsizetype after = space + 4;
    if (!line.startsWith("HTTP/") || !IsDigits(code, 3) || code.front() == '0' ||
        (line.size() > after && line.at(after) != ' ')) {
        return refuse(QStringLiteral("Invalid HTTP status line"));
    }
    status_ = code.toInt();
    reason_ = line.size() > after ? line.sliced(after).trimmed().toByteArray() : QByteArray();
    return true;
}

bool HttpHead::endHead() {
    if (status_ < 200) {
        if (status_ == 101) {
            return refuse(QStringLiteral("Unexpected protocol switch"));
        }
        status_ = 0;  // an interim answer: the real one follows
        reason_.clear();
        headers_.clear();
        return true;
    }
    const QByteArray coding = headerValue("transfer-encoding");
    const QByteArray length = headerValue("content-length");
    if (!coding.isNull()) {
        if (coding.trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            return refuse(QStringLiteral("Transfer-Encoding \"%1\" refused").arg(QString::fromLatin1(coding)));
        }
        if (!length.isNull()) {
            return refuse(QStringLiteral("Content-Length beside Transfer-Encoding"));
        }
    }
    if (!length.isNull()) {
        // Repeated, it must say the same each time.
        const QList<QByteArray> values = length.split(',');
        for (const QByteArray& value : values) {
            if (!IsDigits(value.trimmed(), 18) || value.trimmed().toLongLong() != values.first().trimmed().toLongLong()) {
                return refuse(QStringLiteral("Invalid Content-Length \"%1\"").arg(QString::fromLatin1(length)));
            }
        }
    }
    complete_ = true;
    return true;
}

bool HttpHead::refuse(const QString& text) {
    if (error_.isEmpty()) {
        error_ = text;
    }
    return false;
}

}  // namespace Kavu
