/*
 * Decides from the text of a target whether its channel may be plaintext, then builds a stub
 * accordingly. IsLoopbackTarget strips the scheme, HostOf cuts each address down to its host, and
 * AllLoopback accepts the target only if all of them are local; everything else gets TLS.
 * MakeSynthesisStub hands that choice, with the system roots in the TLS case, to the synthesis
 * module.
 */
#include "models/rendering/SynthesisChannel.h"

#include <QHostAddress>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

#include "models/rendering/SynthesisModule.h"

namespace vynoa {
namespace {

// The host of one "host:port", "[v6]:port" or bare host text.
QString HostOf(const QString& address) {
    // For "[::1]:80" the bracket closes at index 4, so mid(1, 3) gives "::1"; without a closing
    // bracket the host is empty and fails the loopback test.
    if (address.startsWith(QLatin1Char('['))) {
        const int close = address.indexOf(QLatin1Char(']'));
        return close < 0 ? QString() : address.mid(1, close - 1);
    }
    const int first = address.indexOf(QLatin1Char(':'));
    if (first < 0 || first != address.lastIndexOf(QLatin1Char(':'))) {
        return address;  // no port, or an IPv6 address without brackets
    }
    return address.left(first);
}

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.compare(QLatin1String("localhost."), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Only literal addresses parse here and no name is resolved, so a host name that happens to
    // point at this machine still gets TLS.
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool AllLoopback(const QStringList& addresses) {
    // The loop below would accept an empty list, so a bare "ipv4:" has to be refused here.
    if (addresses.isEmpty()) {
        return false;
    }
    for (const QString& address : addresses) {
        if (!IsLoopbackHost(HostOf(address.trimmed()))) {
            return false;
        }
    }
    return true;
}

// The system's root certificates as PEM, read once; empty when Qt has no TLS
// backend (the client then uses its own default roots).
std::string SystemRootsPem() {
    static QMutex mutex;
    static bool loaded = false;
    static std::string pem;
    QMutexLocker lock(&mutex);
    if (!loaded) {
        // Set before the read, so an empty result is remembered too and the certificates are not
        // asked for again.
        loaded = true;
        for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates()) {
            pem += certificate.toPem().toStdString();
        }
    }
    return pem;
}

}  // namespace

bool IsLoopbackTarget(const QString& target) {
    const QString text = target.trimmed();
    if (text.startsWith(QLatin1String("dns:"))) {
        QString rest = text.mid(4);
        if (rest.startsWith(QLatin1String("//"))) {
            // dns://[authority]/host:port. A name server of its own may
            // answer anything for "localhost": only the default one counts.
            const int slash = rest.indexOf(QLatin1Char('/'), 2);
            if (slash != 2) {
                return false;
            }
            rest = rest.mid(slash + 1);
        }
        return AllLoopback({rest});
    }
    if (text.startsWith(QLatin1String("ipv4:")) || text.startsWith(QLatin1String("ipv6:"))) {
        return AllLoopback(text.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    if (text.startsWith(QLatin1String("unix:")) || text.startsWith(QLatin1String("unix-abstract:")) ||
        text.startsWith(QLatin1String("vsock:")) || text.contains(QLatin1Char('/'))) {
        return false;
    }
    return AllLoopback({text});
}

ChannelSecurity ChannelSecurityFor(const QString& target) {
    return IsLoopbackTarget(target) ? ChannelSecurity::kPlaintext : ChannelSecurity::kTls;
}

std::shared_ptr<SynthesisStub> MakeSynthesisStub(const QString& target) {
    const bool tls = ChannelSecurityFor(target) == ChannelSecurity::kTls;
    // Stays with the stub when the client is null, so a failed load surfaces as the error of each
    // call instead of a null stub.
    std::string why;
    std::shared_ptr<SynthesisClient> client =
        SynthesisModule::Default().CreateClient(target.toStdString(), tls, tls ? SystemRootsPem() : std::string(), &why);
    return std::make_shared<SynthesisStub>(std::move(client), std::move(why));
}

}  // namespace vynoa
