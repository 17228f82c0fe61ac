#include "models/kavu/HttpClient.h"

#include <QHash>
#include <QSslCertificate>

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
    return true;
}

}  // namespace Kavu
