/*
 * Splits the report service's address into key, project and endpoint, and decides whether events
 * may go there. Parse returns at the first malformed part with error_ set and valid_ still false;
 * AuthHeader later builds the request header from the keys it kept.
 */
#include "models/diagnostics/ReportDsn.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace vynoa {
namespace {

constexpr const char kClientName[] = "vynoa-report/3.1.4";

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // A host name that is not a literal IP address gives a null address and is not looked up, so
    // it does not count as this machine.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Empty text fails too. Commas and spaces are excluded, which would break up the comma-separated
// header that AuthHeader builds.
bool IsToken(const QString& text) {
    static const QRegularExpression kToken(QStringLiteral("^[A-Za-z0-9_.~-]+$"));
    return kToken.match(text).hasMatch();
}

}  // namespace

ReportDsn ReportDsn::Parse(const QString& text) {
    ReportDsn dsn;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        dsn.error_ = QStringLiteral("not an http or https address");
        return dsn;
    }
    if (url.host().isEmpty()) {
        dsn.error_ = QStringLiteral("no host");
        return dsn;
    }
    if (!IsToken(url.userName())) {
        dsn.error_ = QStringLiteral("no public key");
        return dsn;
    }
    if (!url.password().isEmpty() && !IsToken(url.password())) {
        dsn.error_ = QStringLiteral("malformed secret key");
        return dsn;
    }
    if (url.hasQuery() || url.hasFragment()) {
        dsn.error_ = QStringLiteral("query or fragment in the address");
        return dsn;
    }
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // "/a/42/" has become "/a/42": slash is 2, project "42" and the endpoint path
    // "/a/api/42/envelope/". For "/42" slash is 0 and the path "/api/42/envelope/".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
    if (slash < 0 || !kDigits.match(project).hasMatch()) {
        dsn.error_ = QStringLiteral("no project id");
        return dsn;
    }

    dsn.valid_ = true;
    dsn.public_key_ = url.userName();
    dsn.secret_key_ = url.password();
    dsn.project_id_ = project;
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    // Without a port in the address this is -1, which leaves the port out of the origin as well.
    origin.setPort(url.port());
    dsn.origin_ = origin.toString();

    QUrl endpoint = origin;
    endpoint.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    dsn.envelope_url_ = endpoint;

    // A refused http address stays valid, with its origin filled in, so the caller can name it in
    // the warning.
    dsn.allowed_ = scheme == QLatin1String("https") || IsLoopbackHost(url.host());
    if (!dsn.allowed_) {
        dsn.error_ = QStringLiteral("plain http to a host other than this machine");
    }
    return dsn;
}

QByteArray ReportDsn::AuthHeader() const {
    QByteArray header = QByteArrayLiteral("Sentry sentry_version=7, sentry_client=") + kClientName +
                        QByteArrayLiteral(", sentry_key=") + public_key_.toLatin1();
    if (!secret_key_.isEmpty()) {
        header += QByteArrayLiteral(", sentry_secret=") + secret_key_.toLatin1();
    }
    return header;
}

}  // namespace vynoa
