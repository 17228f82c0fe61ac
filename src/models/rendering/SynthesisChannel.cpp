#include "models/rendering/SynthesisChannel.h"

#include <QHostAddress>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace vynoa {
namespace {

// The host of one "host:port", "[v6]:port" or bare host text.
QString HostOf(const QString& address) {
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
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool AllLoopback(const QStringList& addresses) {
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
// backend (gRPC then uses its own default roots).
std::string SystemRootsPem() {
    static QMutex mutex;
    static bool loaded = false;
    static std::string pem;
    QMutexLocker lock(&mutex);
    if (!loaded) {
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

std::shared_ptr<grpc::Channel> MakeSynthesisChannel(const QString& target) {
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (ChannelSecurityFor(target) == ChannelSecurity::kPlaintext) {
        credentials = grpc::InsecureChannelCredentials();
    } else {
        grpc::SslCredentialsOptions options;
        options.pem_root_certs = SystemRootsPem();
        credentials = grpc::SslCredentials(options);
    }
    return grpc::CreateChannel(target.toStdString(), credentials);
}

std::shared_ptr<ZR::Singing::FastspeechSinging::Stub> MakeSynthesisStub(const QString& target) {
    return std::make_shared<ZR::Singing::FastspeechSinging::Stub>(MakeSynthesisChannel(target));
}

}  // namespace vynoa
