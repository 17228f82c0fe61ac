/*
 * Reads the token and phone values out of the first line of a login callback's HTTP request. Parse
 * checks the size and the form of that line, then hands its target to ParseTarget, which splits
 * the query and compares the state value with the expected one. The two fields are filled along
 * the way and cleared again on failure, so they hold values only after a successful Parse.
 */
#include "view/login/LoginCallbackRequest.h"

#include <QList>

namespace vynoa {

namespace {

// Request lines are ASCII without control characters.
bool IsPrintableAscii(const QByteArray& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

// A decoded value that could end up in a header or a settings file must not
// carry line breaks or other control characters.
bool HasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return true;
        }
    }
    return false;
}

QString DecodeValue(const QByteArray& raw) {
    // Percent decoding leaves "+" as it is; it does not become a blank.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

}  // namespace

bool LoginCallbackRequest::IsComplete(const QByteArray& bytes) {
    return bytes.contains("\r\n\r\n") || bytes.contains("\n\n");
}

bool LoginCallbackRequest::Parse(const QByteArray& request, const QString& state) {
    token_.clear();
    phone_.clear();
    // An empty expected state is refused, since a request with an empty "state=" would otherwise
    // match it.
    if (state.isEmpty() || request.size() > kMaxRequestBytes) {
        return false;
    }
    const qsizetype line_end = request.indexOf('\n');
    if (line_end < 0) {
        return false;
    }
    QByteArray line = request.left(line_end);
    // The carriage return has to go before the ASCII test, which would reject it as a control
    // character.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    if (!IsPrintableAscii(line)) {
        return false;
    }
    // "GET <target> HTTP/1.x": exactly three parts, single blanks.
    const QList<QByteArray> parts = line.split(' ');
    // split keeps empty parts, so a doubled blank gives four parts and fails here.
    if (parts.size() != 3 || parts.at(0) != "GET" || !parts.at(2).startsWith("HTTP/")) {
        return false;
    }
    if (!ParseTarget(parts.at(1), state)) {
        token_.clear();
        phone_.clear();
        return false;
    }
    return true;
}

bool LoginCallbackRequest::ParseTarget(const QByteArray& target, const QString& state) {
    static const QByteArray kPrefix = QByteArrayLiteral("/?token=");
    if (!target.startsWith(kPrefix)) {
        return false;
    }
    // Dropping "/?" leaves "token=..." as the first field. Splitting comes before decoding, so a
    // "%26" inside a value becomes "&" without starting a new field.
    const QList<QByteArray> fields = target.mid(2).split('&');
    bool state_seen = false;
    bool phone_seen = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray& field = fields.at(i);
        const qsizetype equals = field.indexOf('=');
        if (equals <= 0) {
            return false;  // no "=", or no name
        }
        const QByteArray name = field.left(equals);
        const QString value = DecodeValue(field.mid(equals + 1));
        // Tested after decoding, because "%0D%0A" is printable ASCII until then.
        if (HasControlCharacter(value)) {
            return false;
        }
        if (i == 0) {
            token_ = value;  // the prefix made its name "token"
        } else if (name == "state") {
            if (value != state) {
                return false;
            }
            state_seen = true;
        } else if (!phone_seen) {
            phone_ = value;
            phone_seen = true;
        }
    }
    return state_seen && phone_seen && !token_.isEmpty() && !phone_.isEmpty();
}

}  // namespace vynoa
