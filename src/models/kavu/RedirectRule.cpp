#include "models/kavu/RedirectRule.h"

#include <QString>

#include "models/kavu/KavuTypes.h"

namespace Kavu {
namespace {

bool IsScheme(const QUrl& url, QLatin1String scheme) {
    return url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

int DefaultPort(const QUrl& url) {
    if (IsScheme(url, QLatin1String("https"))) {
        return 443;
    }
    return IsScheme(url, QLatin1String("http")) ? 80 : -1;
}

}  // namespace

RedirectRule::RedirectRule(QNetworkRequest::RedirectPolicy policy, bool secure_transport)
    : policy_(policy), secure_transport_(secure_transport) {}

QNetworkRequest::RedirectPolicy RedirectRule::PolicyOf(const QNetworkRequest& request) {
    const QVariant value = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    return value.isValid() ? static_cast<QNetworkRequest::RedirectPolicy>(value.toInt())
                           : QNetworkRequest::NoLessSafeRedirectPolicy;
}

bool RedirectRule::Decides(QNetworkRequest::RedirectPolicy policy) {
    return policy != QNetworkRequest::ManualRedirectPolicy && policy != QNetworkRequest::UserVerifiedRedirectPolicy;
}

RedirectRule::Verdict RedirectRule::check(const QUrl& from, const QUrl& to) const {
    if (!to.isValid() || to.host().isEmpty() ||
        !(IsScheme(to, QLatin1String("http")) || IsScheme(to, QLatin1String("https")))) {
        return Verdict::kUnknownProtocol;
    }
    if (!TransportAllowed(to, from, secure_transport_)) {
        return Verdict::kRefused;
    }
    if (policy_ == QNetworkRequest::NoLessSafeRedirectPolicy && IsScheme(from, QLatin1String("https")) &&
        !IsScheme(to, QLatin1String("https"))) {
        return Verdict::kRefused;
    }
    if (policy_ == QNetworkRequest::SameOriginRedirectPolicy && !SameOrigin(from, to)) {
        return Verdict::kRefused;
    }
    return Verdict::kFollow;
}

QNetworkReply::NetworkError RedirectRule::ErrorOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::kFollow:
        return QNetworkReply::NoError;
    case Verdict::kUnknownProtocol:
        return QNetworkReply::ProtocolUnknownError;
    case Verdict::kRefused:
        break;
    }
    return QNetworkReply::InsecureRedirectError;
}

QString RedirectRule::TextOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::kFollow:
        return QString();
    case Verdict::kUnknownProtocol:
        return QStringLiteral("Redirect to an unknown protocol refused");
    case Verdict::kRefused:
        break;
    }
    return QStringLiteral("Redirect to an insecure address refused");
}

bool RedirectRule::SameOrigin(const QUrl& a, const QUrl& b) {
    return Origin(a) == Origin(b);
}

QString RedirectRule::Origin(const QUrl& url) {
    return QStringLiteral("%1://%2:%3").arg(url.scheme().toLower(), url.host().toLower()).arg(url.port(DefaultPort(url)));
}

bool RedirectRule::TransportAllowed(const QUrl& url, const QUrl& from, bool secure_transport) {
    if (IsScheme(url, QLatin1String("https"))) {
        return true;
    }
    if (!IsScheme(url, QLatin1String("http"))) {
        return false;
    }
    if (!secure_transport) {
        return true;
    }
    return !IsScheme(from, QLatin1String("https")) && IsLoopbackHost(url.host());
}

}  // namespace Kavu
