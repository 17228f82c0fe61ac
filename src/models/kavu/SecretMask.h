#pragma once
// What of a request or a reply may be written to a log: the text with the
// values of its secret fields replaced by ***. A field is secret when its name
// holds "token", "secret", "sign", "passw", "pwd", "auth", "cookie",
// "credential", "api_key" or "private_key", in any case (accessToken,
// refresh_token, password, Authorization, X-Auth-Token, Set-Cookie, sign...).
// The text may be anything: a JSON body (whole, cut short or broken), a URL,
// header lines, an error text quoting either. Masked are:
//  - JSON members: the value of a member with a secret name (a string or a
//    number becomes "***"; true, false and null stay); under an object or an
//    array with a secret name every such value, the names shown. A body that
//    does not parse is read the same way as far as it goes: a string cut
//    short by the end is masked to the end;
//  - name=value pairs (query items, form fields): the value, up to the next
//    &, #, ;, comma, quote, bracket or white space;
//  - "Name: value" (header lines, outside JSON strings): the value, to the
//    end of the line (or of the string that holds it);
//  - the password of a URL's user information (scheme://user:password@host).
// Inside a JSON string the last three apply to its text; a masked value of
// a JSON text keeps it JSON. Everything else is kept as it came.
//
//     qWarning() << Kavu::SecretMask::apply(reply->errorString());

#include <QString>
#include <QStringView>

namespace Kavu {

class SecretMask {
public:
    // The text that stands for a masked value.
    static constexpr char16_t kMask[] = u"***";

    static QString apply(const QString& text);
    // A field of this name holds a secret.
    static bool isSecretName(QStringView name);
};

}  // namespace Kavu
