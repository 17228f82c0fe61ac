#include "models/kavu/SecretMask.h"

#include <vector>

namespace Kavu {
namespace {

constexpr QStringView kSecretParts[] = {u"token",  u"secret",     u"sign",    u"passw",       u"pwd",
                                        u"auth",   u"cookie",     u"credential", u"apikey",   u"api_key",
                                        u"api-key", u"privatekey", u"private_key", u"private-key"};

bool IsJsonSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsLineEnd(QChar c) {
    return c == u'\n' || c == u'\r';
}

// A character of a field name: ASCII letters and digits, '_', '-', '.'.
bool IsNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'-' || u == u'.';
}

// Where the value of a name=value pair ends.
bool EndsPairValue(QChar c) {
    switch (c.unicode()) {
    case u'&':
    case u'#':
    case u';':
    case u',':
    case u'\'':
    case u'"':
    case u'<':
    case u'>':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    default:
        return c.isSpace();
    }
}

// Where a scalar of a JSON text ends.
bool EndsScalar(QChar c) {
    switch (c.unicode()) {
    case u',':
    case u'{':
    case u'}':
    case u'[':
    case u']':
    case u'"':
        return true;
    default:
        return IsLineEnd(c);
    }
}

// One past the end of the JSON string that opens at `open` (its closing
// quote, or the end of the text when it has none).
qsizetype StringEnd(QStringView text, qsizetype open, bool* closed) {
    qsizetype i = open + 1;
    while (i < text.size()) {
        if (text[i] == u'\\') {
            i += 2;
        } else if (text[i] == u'"') {
            *closed = true;
            return i + 1;
        } else {
            ++i;
        }
    }
    *closed = false;
    return text.size();
}

// The text of a JSON string's content with its escapes resolved (an unknown
// escape gives the escaped character).
QString Unescaped(QStringView raw) {
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 >= raw.size()) {
            text.append(raw[i]);
            continue;
        }
        const QChar escaped = raw[++i];
        switch (escaped.unicode()) {
        case u'n':
            text.append(u'\n');
            break;
        case u'r':
            text.append(u'\r');
            break;
        case u't':
            text.append(u'\t');
            break;
        case u'b':
            text.append(u'\b');
            break;
        case u'f':
            text.append(u'\f');
            break;
        case u'u': {
            bool ok = false;
            const ushort code = i + 4 < raw.size() ? raw.sliced(i + 1, 4).toUShort(&ok, 16) : 0;
            if (ok) {
                text.append(QChar(code));
                i += 4;
            } else {
                text.append(escaped);
            }
            break;
        }
        default:
            text.append(escaped);
            break;
        }
    }
    return text;
}

// After "://" at `at`: the user information of an authority with its
// password masked. Returns where copying goes on.
qsizetype CopyAuthority(QStringView text, qsizetype at, bool in_string, QString* out) {
    const qsizetype host = at + 3;
    out->append(text.sliced(at, 3));
    qsizetype end = host;
    while (end < text.size()) {
        const QChar c = text[end];
        if (c.isSpace() || c == u'/' || c == u'?' || c == u'#' || c == u'@' || c == u'"' ||
            (in_string && c == u'\\')) {
            break;
        }
        ++end;
    }
    if (end >= text.size() || text[end] != u'@') {
        return host;
    }
    const qsizetype colon = text.sliced(host, end - host).indexOf(u':');
    if (colon < 0) {
        return host;
    }
    out->append(text.sliced(host, colon + 1));
    if (host + colon + 1 < end) {
        out->append(QStringView(SecretMask::kMask));
    }
    out->append(u'@');
    return end + 1;
}

// Copies the piece of text at `at` to `out`: a field name with its value
// masked when the name is secret, a URL's authority, or one character.
// Inside a JSON string (`in_string`) an escape is one character. Returns where
// the piece ends; sets `*value_follows` for a secret field whose value is
// not in the piece (a JSON value after it).
qsizetype CopyPiece(QStringView text, qsizetype at, bool in_string, QString* out, bool* value_follows) {
    const qsizetype size = text.size();
    const QChar c = text[at];
    if (c == u':' && text.sliced(at).startsWith(u"://")) {
        return CopyAuthority(text, at, in_string, out);
    }
    if (in_string && c == u'\\') {
        const qsizetype end = qMin(size, at + 2);
        out->append(text.sliced(at, end - at));
        return end;
    }
    if (!IsNameChar(c)) {
        out->append(c);
        return at + 1;
    }
    qsizetype name_end = at;
    while (name_end < size && IsNameChar(text[name_end])) {
        ++name_end;
    }
    out->append(text.sliced(at, name_end - at));
    if (!SecretMask::isSecretName(text.sliced(at, name_end - at))) {
        return name_end;
    }
    qsizetype separator = name_end;
    while (separator < size && (text[separator] == u' ' || text[separator] == u'\t')) {
        ++separator;
    }
    if (separator >= size || (text[separator] != u'=' && text[separator] != u':') ||
        text.sliced(separator).startsWith(u"://")) {
        return name_end;
    }
    const bool header = text[separator] == u':';
    qsizetype value = separator + 1;
    while (header && value < size && (text[value] == u' ' || text[value] == u'\t')) {
        ++value;
    }
    qsizetype value_end = value;
    while (value_end < size) {
        const QChar v = text[value_end];
        if (in_string && v == u'\\') {
            value_end = qMin(size, value_end + 2);
            continue;
        }
        // A header's value ends with its line; outside a JSON string a quote
        // opens a string, which the caller reads.
        if (header ? IsLineEnd(v) || (!in_string && v == u'"') : EndsPairValue(v)) {
            break;
        }
        ++value_end;
    }
    out->append(text.sliced(name_end, value - name_end));
    if (value_end > value) {
        out->append(QStringView(SecretMask::kMask));
    } else {
        *value_follows = true;
    }
    return value_end;
}

void MaskStringContent(QStringView content, QString* out) {
    bool unused = false;
    for (qsizetype i = 0; i < content.size();) {
        i = CopyPiece(content, i, true, out, &unused);
    }
}

}  // namespace

bool SecretMask::isSecretName(QStringView name) {
    for (const QStringView part : kSecretParts) {
        if (name.contains(part, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString SecretMask::apply(const QString& text) {
    const QStringView view(text);
    const qsizetype size = view.size();
    QString out;
    out.reserve(size);
    const QString quoted_mask = QStringLiteral("\"%1\"").arg(QStringView(kMask));
    // One entry per open object or array: whether all its values are secret.
    std::vector<bool> secret_containers;
    // The next value belongs to a secret name.
    bool pending = false;
    const auto inside_secret = [&secret_containers] {
        return !secret_containers.empty() && secret_containers.back();
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = view[i];
        if (c == u'"') {
            bool closed = false;
            const qsizetype end = StringEnd(view, i, &closed);
            const QStringView content = view.sliced(i + 1, (closed ? end - 1 : end) - (i + 1));
            qsizetype after = end;
            while (after < size && IsJsonSpace(view[after])) {
                ++after;
            }
            const bool name = after < size && view[after] == u':';
            if (pending || (!name && inside_secret())) {
                out.append(quoted_mask);
            } else {
                out.append(u'"');
                MaskStringContent(content, &out);
                if (closed) {
                    out.append(u'"');
                }
            }
            pending = name && (inside_secret() || isSecretName(content) || isSecretName(Unescaped(content)));
            i = end;
        } else if (c == u'{' || c == u'[') {
            secret_containers.push_back(pending || inside_secret());
            pending = false;
            out.append(c);
            ++i;
        } else if (c == u'}' || c == u']') {
            if (!secret_containers.empty()) {
                secret_containers.pop_back();
            }
            pending = false;
            out.append(c);
            ++i;
        } else if (c == u',') {
            pending = false;
            out.append(c);
            ++i;
        } else if (IsJsonSpace(c) || (c == u':' && !view.sliced(i).startsWith(u"://"))) {
            out.append(c);
            ++i;
        } else if (pending || inside_secret()) {
            // A secret value that is not a string: masked unless it is a
            // literal, which tells nothing.
            qsizetype end = i;
            while (end < size && !EndsScalar(view[end])) {
                ++end;
            }
            const QStringView scalar = view.sliced(i, end - i).trimmed();
            if (scalar == u"true" || scalar == u"false" || scalar == u"null") {
                out.append(view.sliced(i, end - i));
            } else {
                out.append(quoted_mask);
            }
            pending = false;
            i = end;
        } else {
            i = CopyPiece(view, i, false, &out, &pending);
        }
    }
    return out;
}

}  // namespace Kavu
