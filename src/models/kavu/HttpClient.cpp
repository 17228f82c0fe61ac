#include "models/kavu/HttpClient.h"

#include <QHash>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTimer>

#include <utility>

#include "models/kavu/CurlMulti.h"
#include "models/kavu/HttpRequest.h"

namespace Kavu {

HttpClient* HttpClient::instance() {
    // Never deleted: replies and responses of the network thread may still
    // refer to it while the process ends.
    static HttpClient* const client = new HttpClient();
    return client;
}

HttpClient::HttpClient(QObject* parent)
    : QNetworkAccessManager(parent), ssl_configuration_(QSslConfiguration::defaultConfiguration()) {
    ssl_configuration_.setProtocol(QSsl::TlsV1_2OrLater);
}

HttpRequest HttpClient::get(const QString& url) {
    return HttpRequest(this, QNetworkAccessManager::GetOperation, url);
}

HttpRequest HttpClient::post(const QString& url) {
    return HttpRequest(this, QNetworkAccessManager::PostOperation, url);
}

QString HttpClient::operationName(int operation) {
    static const QHash<int, QString> names{
        {QNetworkAccessManager::HeadOperation, QStringLiteral("HEAD")},
        {QNetworkAccessManager::GetOperation, QStringLiteral("GET")},
        {QNetworkAccessManager::PutOperation, QStringLiteral("PUT")},
        {QNetworkAccessManager::PostOperation, QStringLiteral("POST")},
    };
    return names.value(operation);
}

bool HttpClient::addCaCertificates(const QString& pem_file) {
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(pem_file, QSsl::Pem);
    if (extra.isEmpty()) {
        return false;
    }
    // Setting a CA list switches off Qt's on-demand loading of the system
    // store, so the system certificates go into the list explicitly.
    QList<QSslCertificate> all = ssl_configuration_.caCertificates();
    if (all.isEmpty()) {
        all = QSslConfiguration::systemCaCertificates();
    }
    all += extra;
    ssl_configuration_.setCaCertificates(all);
    retireCurlMulti();
    return true;
}

void HttpClient::setSslConfiguration(const QSslConfiguration& configuration) {
    ssl_configuration_ = configuration;
    retireCurlMulti();
}

CurlMulti* HttpClient::curlMulti() {
    if (!curl_multi_) {
        curl_multi_ = new CurlMulti(ssl_configuration_.caCertificates(), this);
    }
    return curl_multi_;
}

void HttpClient::retireCurlMulti() {
    if (curl_multi_) {
        std::exchange(curl_multi_, nullptr)->retire();
    }
}

QNetworkAccessManager* HttpClient::transport() {
    if (!transport_) {
        transport_ = new QNetworkAccessManager(this);
        transport_->setRedirectPolicy(redirectPolicy());
    }
    return transport_;
}

void HttpClient::retireTransport(QNetworkAccessManager* manager) {
    if (!manager || manager != transport_) {
        return;  // retired already, or the client itself (a reply that never left)
    }
    transport_ = nullptr;
    retired_.append(manager);
    const QPointer<QNetworkAccessManager> retired(manager);
    auto check = [this, retired] {
        if (retired) {
            reapWhenIdle(retired);
        }
    };
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
        connect(reply, &QObject::destroyed, this, check, Qt::QueuedConnection);
    }
    QTimer::singleShot(0, this, check);
}

int HttpClient::retiredTransportCount() const {
    int count = 0;
    for (const auto& manager : retired_) {
        count += manager ? 1 : 0;
    }
    return count;
}

void HttpClient::reapWhenIdle(QNetworkAccessManager* manager) {
    if (pinged_.contains(manager) || !manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty()) {
        return;
    }
    pinged_.insert(manager);
    // Deleting a manager waits for its thread; while that thread is still
    // reading a reply it has not let go, it would wait here. A refused
    // connection reported by that thread shows it is free.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    QNetworkReply* ping = manager->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    connect(ping, &QNetworkReply::finished, manager, [this, manager, ping] {
        ping->deleteLater();
        retired_.removeAll(manager);
        pinged_.remove(manager);
        manager->deleteLater();
    });
}

}  // namespace Kavu
