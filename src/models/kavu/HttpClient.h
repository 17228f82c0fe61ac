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
//
// Requests go out on a transport: a QNetworkAccessManager child of the
// client, whose one network thread carries all its connections. Qt's HTTP/1
// reader takes a 401 or 407 body whole before it reports anything (no head,
// no progress, no read-buffer limit) and does not return to that thread's
// event loop while bytes keep coming; an abort waits behind it. So a reply
// stopped before its head arrived retires its transport: later requests go
// out on a fresh one, and the retired one is deleted once its replies are
// gone and its thread answers again.

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QString>

namespace Kavu {

class CurlMulti;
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
    void setSslConfiguration(const QSslConfiguration& configuration);
    // The system CA store plus the PEM certificates of `pem_file`; false (and
    // nothing changed) when the file holds no certificate.
    bool addCaCertificates(const QString& pem_file);

    // The libcurl transfers of this client's downloads (CurlGetReply), made
    // on the first call; a new one once the TLS settings have changed (its
    // connections verify their peers against the CA certificates of then).
    CurlMulti* curlMulti();

    // The manager the next request goes out on.
    QNetworkAccessManager* transport();
    // Called when a reply of `manager` is stopped before its head arrived:
    // no request goes out on it any more. Other managers are left alone.
    void retireTransport(QNetworkAccessManager* manager);
    // Transports retired and not yet deleted.
    int retiredTransportCount() const;

private:
    // The TLS settings changed: the next download goes out on a new multi.
    void retireCurlMulti();
    // Deletes a retired transport once it holds no reply and its thread has
    // answered a request to a closed loopback port.
    void reapWhenIdle(QNetworkAccessManager* manager);

    QSslConfiguration ssl_configuration_;
    QNetworkAccessManager* transport_ = nullptr;
    CurlMulti* curl_multi_ = nullptr;
    QList<QPointer<QNetworkAccessManager>> retired_;
    QSet<QNetworkAccessManager*> pinged_;  // asked to show their thread is free
};

}  // namespace Kavu
