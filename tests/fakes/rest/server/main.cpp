// fake_rest_server: a loopback stand-in of the application's REST server and
// of the music service's open API, for tests and for running the program on
// a machine without access to the real servers.
//
//   fake_rest_server [--port N] [--tls <cert.pem> <key.pem>] [--open-api-key <pem>]
//
// Listens on 127.0.0.1 only and prints "listening 127.0.0.1:<port>" as its
// first line. With --tls it speaks HTTPS; with --open-api-key it checks the
// signature of every open-API form with that key's public half.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTextStream>

#include <cstdio>
#include <memory>

#ifdef __linux__
#include <sys/prctl.h>

#include <csignal>
#include <unistd.h>
#endif

#include "server/FakeHttpConnection.h"
#include "server/FakeRestService.h"
#include "server/OpenApiVerifier.h"

using namespace vynoa::fake;

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "fake_rest_server: %s\n"
                         "usage: fake_rest_server [--port N] [--tls CERT KEY] [--open-api-key PEM]\n",
                 message);
    return 2;
}

bool LoadTls(const QString& cert_file, const QString& key_file, QSslConfiguration* configuration) {
    QFile cert(cert_file);
    QFile key(key_file);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
    const QSslKey private_key(key.readAll(), QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || private_key.isNull()) {
        return false;
    }
    *configuration = QSslConfiguration::defaultConfiguration();
    configuration->setLocalCertificateChain(chain);
    configuration->setPrivateKey(private_key);
    configuration->setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
    configuration->setProtocol(QSsl::TlsV1_2OrLater);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef __linux__
    // Ends with whoever started it (a test that crashed, ./run.sh), so no
    // stand-in outlives its user.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        return 0;
    }
#endif
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint16 port = 0;
    QString cert_file;
    QString key_file;
    QString open_api_key;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            const uint value = args.at(++i).toUInt(&ok);
            if (!ok || value > 65535) {
                return Usage("bad port");
            }
            port = static_cast<quint16>(value);
        } else if (arg == QLatin1String("--tls") && i + 2 < args.size()) {
            cert_file = args.at(++i);
            key_file = args.at(++i);
        } else if (arg == QLatin1String("--open-api-key") && i + 1 < args.size()) {
            open_api_key = args.at(++i);
        } else {
            return Usage("unknown argument");
        }
    }

    OpenApiVerifier verifier;
    if (!open_api_key.isEmpty() && !verifier.Load(open_api_key)) {
        return Usage("cannot read the open-API key");
    }
    FakeRestService service(&verifier);
    const auto handler = [&service](const FakeHttpRequest& request) { return service.Handle(request); };

    const bool tls = !cert_file.isEmpty();
    std::unique_ptr<QTcpServer> server;
    if (tls) {
        QSslConfiguration configuration;
        if (!LoadTls(cert_file, key_file, &configuration)) {
            return Usage("cannot read the TLS certificate or key");
        }
        auto ssl_server = std::make_unique<QSslServer>();
        ssl_server->setSslConfiguration(configuration);
        server = std::move(ssl_server);
    } else {
        server = std::make_unique<QTcpServer>();
    }
    QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, [&server, &handler, tls] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            new FakeHttpConnection(socket, tls, handler);
        }
    });
    if (!server->listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "fake_rest_server: cannot listen: %s\n", qPrintable(server->errorString()));
        return 1;
    }
    std::printf("listening 127.0.0.1:%u\n", static_cast<unsigned>(server->serverPort()));
    std::fflush(stdout);
    return app.exec();
}
