#pragma once
// A request builder: a copyable value filled by chained calls and sent with
// exec(). Sending does not consume it; each exec makes a new reply and a new
// HttpResponse (owned by the reply), through which the bound handlers hear
// the reply's events. A request marked as a download goes through
// HttpDownloader instead (probe, resume, "<path>.part").
//
// Transport rule: a request is refused (it fails at once as a refused
// connection) unless its URL is https, or http to a loopback host. Plain
// http elsewhere is allowed only after secureTransport(false), meant for
// public downloads that carry nothing of the user's. Redirects obey the
// same rule, and the request's policy, both decided by RedirectRule.
//
// A download and its probe go out on a CurlGetReply (libcurl), not on the
// client's transport: Qt reads a 401 or 407 body whole, outside any bound.

#include <QAuthenticator>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "models/kavu/KavuTypes.h"

class QHttpMultiPart;
class QObject;

namespace Kavu {

class HttpClient;
class HttpDownloader;
class HttpResponse;

class HttpRequest {
public:
    HttpRequest() = default;
    HttpRequest(HttpClient* client, int operation, const QString& url);
    virtual ~HttpRequest() = default;
    HttpRequest(const HttpRequest&) = default;
    HttpRequest& operator=(const HttpRequest&) = default;

    // ---- building -----------------------------------------------------------
    // One raw header (name and value text as UTF-8, each cut at its first NUL);
    // replaces a header of the same name.
    HttpRequest& header(const QString& name, const QVariant& value);
    HttpRequest& headers(const QVariantMap& headers);
    HttpRequest& attribute(QNetworkRequest::Attribute code, const QVariant& value);

    // Bodies; each replaces the body set before.
    HttpRequest& bodyWithJson(const QJsonObject& json);     // indented JSON, application/json
    HttpRequest& bodyWithForm(const QVariantMap& fields);   // fields accumulate across calls
    HttpRequest& bodyWithFiles(const QMap<QString, QString>& files);  // part name -> file path
    HttpRequest& bodyWithMultiPart(QHttpMultiPart* multi_part);       // sent as given
    HttpRequest& bodyWithFormData(const QVariantMap& parts);          // part name -> text

    HttpRequest& timeout(int milliseconds);  // > 0: abort the reply after that time
    HttpRequest& block(bool blocking);       // exec waits in a local event loop
    HttpRequest& retry(int count);           // sends again after a failure, count times
    HttpRequest& repeat(int count);          // sends count times in all, one after the other
    HttpRequest& authenticator(const QString& user, const QString& password);
    HttpRequest& authenticationLimit(int limit);  // answers per reply; < 0: no limit
    HttpRequest& readBufferSize(qint64 size);
    // > 0: the reply body (a download: the whole file) may hold at most that
    // many bytes. A longer announced length fails the request before the
    // body is read, a longer body when it passes the limit; it fails like a
    // network failure (UnknownContentError), a download's partial file
    // removed. Memory replies read at most the limit plus one read buffer.
    HttpRequest& maxBodySize(qint64 bytes);
    // > 0: the request fails (TimeoutError) when no byte goes out or comes
    // in for that long; a download's partial file is removed. A download has
    // this one stall clock and one time-out, each from its start to its end
    // (probe included); a time-out keeps its partial file for a resume.
    HttpRequest& stallTimeout(int milliseconds);
    HttpRequest& ignoreSslErrors(const QList<QSslError>& errors);
    HttpRequest& download(const QString& path = QString());  // switches resume on
    HttpRequest& resume(bool on);
    HttpRequest& secureTransport(bool on);

    // ---- handlers -----------------------------------------------------------
    // A receiver slot: `signature` as SLOT() writes it ("1onDone(QByteArray)"),
    // `handler` the receiver QObject*. A callable: `handler` holds one of the
    // Handler* function types and the signature is its type name.
    HttpRequest& bind(int kind, const QString& signature, const QVariant& handler);
    HttpRequest& bind(int kind, const QVariant& handler);
    HttpRequest& onSuccess(const HandlerReply& handler);
    HttpRequest& onSuccess(const HandlerBytes& handler);
    HttpRequest& onFailed(const HandlerReply& handler);
    HttpRequest& onFailed(const HandlerBytes& handler);

    // ---- sending ------------------------------------------------------------
    // Sends and returns the response (owned by the reply; for a download the
    // placeholder that will carry its events), or null when the request was
    // not sent (operation without a verb, no reply made).
    QObject* exec();
    // The sending step of exec; given a response, initialises it again with
    // the new reply instead of making one.
    HttpResponse* send(HttpResponse* response = nullptr);

    // ---- reading --------------------------------------------------------------
    int operation() const { return operation_; }
    HttpClient* client() const { return client_; }
    QNetworkReply* reply() const { return reply_; }
    const QNetworkRequest& networkRequest() const { return request_; }
    QUrl url() const { return request_.url(); }
    int bodyType() const { return body_type_; }
    const QVariant& body() const { return body_; }
    int timeoutMs() const { return timeout_; }
    bool isBlocking() const { return block_; }
    int retryCount() const { return retry_count_; }
    bool isRetried() const { return retried_; }
    int repeatCount() const { return repeat_count_; }
    const QAuthenticator& authenticatorValue() const { return authenticator_; }
    int authenticationLimitValue() const { return authentication_limit_; }
    qint64 readBufferSizeValue() const { return read_buffer_size_; }
    qint64 maxBodySizeValue() const { return max_body_size_; }
    int stallTimeoutMs() const { return stall_timeout_; }
    const QList<QSslError>& sslErrorsToIgnore() const { return ignore_ssl_errors_; }
    bool isDownload() const { return download_; }
    const QString& downloadPath() const { return download_path_; }
    bool isResume() const { return resume_; }
    bool serverAcceptsRanges() const { return accepts_ranges_; }
    qint64 bytesInFile() const { return bytes_in_file_; }
    qint64 totalSize() const { return total_size_; }
    bool isSecureTransport() const { return secure_transport_; }
    const HandlerTable& handlers() const { return handlers_; }
    const QVariantMap& formFields() const { return form_fields_; }

    // Whether the transport rule above lets this URL be sent (or a redirect
    // from `from` go to it): RedirectRule::TransportAllowed.
    bool transportAllowed(const QUrl& url, const QUrl& from = QUrl()) const;

private:
    friend class HttpDownloader;
    friend class HttpResponse;

    QNetworkReply* sendBody(const QNetworkRequest& request, const QByteArray& verb) const;

    int operation_ = QNetworkAccessManager::GetOperation;
    HttpClient* client_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QNetworkRequest request_;
    int body_type_ = BodyRaw;
    QVariant body_ = QByteArray();
    int timeout_ = -1;
    bool block_ = false;
    int retry_count_ = 0;
    bool retried_ = false;
    int repeat_count_ = 1;
    QAuthenticator authenticator_;
    int authentication_limit_ = 1;
    qint64 read_buffer_size_ = -1;
    qint64 max_body_size_ = -1;
    int stall_timeout_ = -1;
    QList<QSslError> ignore_ssl_errors_;
    bool download_ = false;
    QString download_path_;
    bool resume_ = true;
    bool accepts_ranges_ = false;
    qint64 bytes_in_file_ = 0;
    qint64 total_size_ = 0;
    HandlerTable handlers_;
    QVariantMap form_fields_;
    bool secure_transport_ = true;
    bool download_probe_ = false;  // the probe HttpDownloader sends first
};

}  // namespace Kavu
