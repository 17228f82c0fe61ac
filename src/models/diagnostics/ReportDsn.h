#pragma once
// The address of the report service, as the service hands it out:
// "<scheme>://<public key>[:<secret>]@<host>[:<port>][/<path>]/<project id>".
// Events go to "<scheme>://<host>[:<port>][/<path>]/api/<project id>/envelope/"
// with the key in the X-Sentry-Auth header.
//
// Events may carry personal data (the account's phone number), so only
// HTTPS is accepted, and plain HTTP only to this machine (tests, a local
// relay).

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vynoa {

class ReportDsn {
public:
    // Parses `text`; IsValid() tells whether it was a DSN at all and
    // IsAllowed() whether events may be sent to it. Error() says why not.
    static ReportDsn Parse(const QString& text);

    bool IsValid() const { return valid_; }
    bool IsAllowed() const { return valid_ && allowed_; }
    QString Error() const { return error_; }

    QUrl EnvelopeUrl() const { return envelope_url_; }
    QByteArray AuthHeader() const;
    QString PublicKey() const { return public_key_; }
    QString ProjectId() const { return project_id_; }
    // Scheme, host and port: what a log line may show (never the key).
    QString Origin() const { return origin_; }

private:
    bool valid_ = false;
    bool allowed_ = false;
    QString error_;
    QUrl envelope_url_;
    QString public_key_;
    QString secret_key_;
    QString project_id_;
    QString origin_;
};

}  // namespace vynoa
