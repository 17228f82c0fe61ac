#pragma once
// The request a browser sends to the login callback listener once the user
// has logged in on the web site: "GET /?token=<token>&<name>=<phone>..." with
// the nonce the login address carried as "state" somewhere in the query.
// Everything here is outside input read from a socket: nothing is trusted,
// no index is taken without checking it. Qt Core only, any thread.

#include <QByteArray>
#include <QString>

namespace vynoa {

class LoginCallbackRequest {
public:
    // A request head larger than this is never a callback: the socket is dropped.
    static constexpr int kMaxRequestBytes = 8 * 1024;

    // The bytes hold a whole request head (up to and including the empty line).
    static bool IsComplete(const QByteArray& bytes);

    // True for a GET of "/?token=T&..." whose query holds `state` (non-empty)
    // as the value of every "state" field, at least one, and a phone number:
    // the value of the first field after the token that is not "state".
    // Every field must have a name and "="; token and phone must be non-empty
    // and free of control characters once percent-decoded. On success Token()
    // and Phone() hold the decoded values; on failure both are empty.
    bool Parse(const QByteArray& request, const QString& state);

    QString Token() const { return token_; }
    QString Phone() const { return phone_; }

private:
    bool ParseTarget(const QByteArray& target, const QString& state);

    QString token_;
    QString phone_;
};

}  // namespace vynoa
