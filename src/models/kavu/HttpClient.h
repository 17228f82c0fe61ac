#pragma once
// The HTTP client: a QNetworkAccessManager that makes request builders.
//
//     Kavu::HttpClient::instance()->get(url)
//         .header("TraceId", id)
//         .timeout(5000)
//         .onSuccess([](QByteArray body) { ... })
//         .onFailed([](QByteArray error_text) { ... })
//         .exec();
//
// Not thread-safe: a client, its replies, responses and handlers live on the
// thread that created the client, and exec must run there.

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>

namespace Kavu {

class HttpRequest;

class HttpClient : public QNetworkAccessManager {
    Q_OBJECT
public:
    // The process-wide client, made on the first call (it belongs to that
    // caller's thread) and kept until the process exits.
    static HttpClient* instance();

    explicit HttpClient(QObject* parent = nullptr);

    // New builders: GET or POST of the URL (parsed in tolerant mode).
    HttpRequest get(const QString& url);
    HttpRequest post(const QString& url);

    // "HEAD", "GET", "PUT", "POST" for the operation codes 1 to 4; empty for
    // any other code.
    static QString operationName(int operation);

    // The TLS settings every request of this client is sent with: Qt's
    // defaults (peer verification on, the system CA store) with TLS 1.2 or
    // newer. An installation may add CA certificates.
    QSslConfiguration sslConfiguration() const { return ssl_configuration_; }
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_configuration_ = configuration; }
    // The system CA store plus the PEM certificates of `pem_file`; false (and
    // nothing changed) when the file holds no certificate.
    bool addCaCertificates(const QString& pem_file);

private:
    QSslConfiguration ssl_configuration_;
};

}  // namespace Kavu
