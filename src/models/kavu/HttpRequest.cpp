#include "models/kavu/HttpRequest.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include "models/kavu/CurlGetReply.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpDownloader.h"
#include "models/kavu/HttpResponse.h"
#include "models/kavu/LocalErrorReply.h"
#include "models/kavu/RedirectRule.h"
#include "models/kavu/SecretMask.h"

namespace Kavu {
namespace {

// Text of a variant as UTF-8, ending at its first NUL like a C string.
QByteArray CString(const QString& text) {
    return QByteArray(text.toUtf8().constData());
}

QString ContentDispositionName(const QString& name) {
    return QStringLiteral("form-data; name=\"%1\"").arg(name);
}

void SetMultiPartType(QNetworkRequest* request, const QHttpMultiPart& multi_part) {
    request->setHeader(QNetworkRequest::ContentTypeHeader,
                       QByteArray("multipart/form-data;boundary=") + multi_part.boundary());
}

}  // namespace

QString PartialPath(const QString& path) {
    return path + QStringLiteral(".part");
}

bool IsLoopbackHost(const QString& host) {
    const QHostAddress address(host);
    if (!address.isNull()) {
        return address.isLoopback();
    }
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

HttpRequest::HttpRequest(HttpClient* client, int operation, const QString& url)
    : operation_(operation), client_(client) {
    request_.setUrl(QUrl(url, QUrl::TolerantMode));
}

HttpRequest& HttpRequest::header(const QString& name, const QVariant& value) {
    request_.setRawHeader(CString(name), CString(value.toString()));
    return *this;
}

HttpRequest& HttpRequest::headers(const QVariantMap& headers) {
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        header(it.key(), it.value());
    }
    return *this;
}

HttpRequest& HttpRequest::attribute(QNetworkRequest::Attribute code, const QVariant& value) {
    request_.setAttribute(code, value);
    return *this;
}

HttpRequest& HttpRequest::bodyWithJson(const QJsonObject& json) {
    body_type_ = BodyJson;
    body_ = QJsonDocument(json).toJson(QJsonDocument::Indented);
    request_.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    return *this;
}

HttpRequest& HttpRequest::bodyWithForm(const QVariantMap& fields) {
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        form_fields_.insert(it.key(), it.value());
    }
    QUrlQuery query;
    for (auto it = form_fields_.cbegin(); it != form_fields_.cend(); ++it) {
        query.addQueryItem(it.key(), it.value().toString());
    }
    QUrl url;
    url.setQuery(query);
    QString text = url.toString(QUrl::FullyEncoded);
    if (text.startsWith(QLatin1Char('?'))) {
        text.remove(0, 1);
    }
    // The query encoding keeps "+" as it is, but a form decoder reads it as
    // a blank: a literal plus of a value must travel escaped.
    text.replace(QLatin1Char('+'), QLatin1String("%2B"));
    body_type_ = BodyForm;
    body_ = text;
    request_.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    return *this;
}

HttpRequest& HttpRequest::bodyWithFiles(const QMap<QString, QString>& files) {
    QMap<QString, QString> all;
    if (body_.metaType() == QMetaType::fromType<QMap<QString, QString>>()) {
        all = body_.value<QMap<QString, QString>>();
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        all.insert(it.key(), it.value());
    }
    body_type_ = BodyFiles;
    body_ = QVariant::fromValue(all);
    return *this;
}

HttpRequest& HttpRequest::bodyWithMultiPart(QHttpMultiPart* multi_part) {
    body_type_ = BodyMultiPart;
    body_ = QVariant::fromValue(multi_part);
    return *this;
}

HttpRequest& HttpRequest::bodyWithFormData(const QVariantMap& parts) {
    body_type_ = BodyFormData;
    body_ = parts;
    return *this;
}

HttpRequest& HttpRequest::timeout(int milliseconds) {
    timeout_ = milliseconds;
    return *this;
}

HttpRequest& HttpRequest::block(bool blocking) {
    block_ = blocking;
    return *this;
}

HttpRequest& HttpRequest::retry(int count) {
    retry_count_ = count;
    return *this;
}

HttpRequest& HttpRequest::repeat(int count) {
    repeat_count_ = count;
    return *this;
}

HttpRequest& HttpRequest::authenticator(const QString& user, const QString& password) {
    authenticator_.setUser(user);
    authenticator_.setPassword(password);
    return *this;
}

HttpRequest& HttpRequest::authenticationLimit(int limit) {
    authentication_limit_ = limit;
    return *this;
}

HttpRequest& HttpRequest::readBufferSize(qint64 size) {
    read_buffer_size_ = size;
    return *this;
}

HttpRequest& HttpRequest::maxBodySize(qint64 bytes) {
    max_body_size_ = bytes;
    return *this;
}

HttpRequest& HttpRequest::stallTimeout(int milliseconds) {
    stall_timeout_ = milliseconds;
    return *this;
}

HttpRequest& HttpRequest::ignoreSslErrors(const QList<QSslError>& errors) {
    ignore_ssl_errors_ = errors;
    return *this;
}

HttpRequest& HttpRequest::download(const QString& path) {
    download_ = true;
    download_path_ = path;
    resume_ = true;
    return *this;
}

HttpRequest& HttpRequest::resume(bool on) {
    resume_ = on;
    return *this;
}

HttpRequest& HttpRequest::secureTransport(bool on) {
    secure_transport_ = on;
    return *this;
}

HttpRequest& HttpRequest::bind(int kind, const QString& signature, const QVariant& handler) {
    handlers_[kind].append(qMakePair(signature, handler));
    return *this;
}

HttpRequest& HttpRequest::bind(int kind, const QVariant& handler) {
    return bind(kind, QString::fromLatin1(handler.typeName()), handler);
}

HttpRequest& HttpRequest::onSuccess(const HandlerReply& handler) {
    return bind(HandleFinished, QVariant::fromValue(handler));
}

HttpRequest& HttpRequest::onSuccess(const HandlerBytes& handler) {
    return bind(HandleFinished, QVariant::fromValue(handler));
}

HttpRequest& HttpRequest::onFailed(const HandlerReply& handler) {
    return bind(HandleError, QVariant::fromValue(handler));
}

HttpRequest& HttpRequest::onFailed(const HandlerBytes& handler) {
    return bind(HandleError, QVariant::fromValue(handler));
}

bool HttpRequest::transportAllowed(const QUrl& url, const QUrl& from) const {
    return RedirectRule::TransportAllowed(url, from, secure_transport_);
}

QObject* HttpRequest::exec() {
    if (client_) {
        request_.setSslConfiguration(client_->sslConfiguration());
    }
    if (download_) {
        auto* downloader = new HttpDownloader(*this);
        HttpResponse* placeholder = downloader->start();
        downloader->setParent(placeholder);
        return placeholder;
    }
    return send(nullptr);
}

HttpResponse* HttpRequest::send(HttpResponse* response) {
    HttpRequest copy(*this);
    // The program switches the default category's output off: no text is
    // built then.
    const bool log = QLoggingCategory::defaultCategory()->isDebugEnabled();
    if (log) {
        qDebug().noquote() << QStringLiteral("Request Url Report：") + SecretMask::apply(request_.url().toString());
    }
    const QString verb = HttpClient::operationName(operation_);
    if (verb.isEmpty() || !client_) {
        if (log) {
            qDebug().noquote() << QStringLiteral("Url: [%1]; Method: [%2] not support!")
                                      .arg(SecretMask::apply(request_.url().toString()), verb);
        }
        return nullptr;
    }

    QNetworkReply* reply = nullptr;
    if (!transportAllowed(request_.url())) {
        // Plain http to another host (or another scheme) never leaves the
        // machine: the request fails like a refused connection.
        reply = new LocalErrorReply(client_, request_, static_cast<QNetworkAccessManager::Operation>(operation_),
                                    QNetworkReply::ConnectionRefusedError,
                                    QStringLiteral("Connection refused: insecure address"));
    } else {
        QNetworkRequest request = request_;
        // A download (and its probe) goes out on libcurl, whose memory
        // stays bounded whatever the status (CurlGetReply); it decides each
        // redirect with the client's RedirectRule. Its clocks are the
        // response's.
        if ((download_ || download_probe_) && operation_ == QNetworkAccessManager::GetOperation) {
            CurlGetReply::Options options;
            options.max_body = max_body_size_;
            options.refuse_announced = !download_probe_;  // the probe reports the announced length
            options.secure_transport = secure_transport_;
            reply = new CurlGetReply(request, options, client_->curlMulti(), client_);
        } else {
            if (RedirectRule::Decides(RedirectRule::PolicyOf(request))) {
                // Qt waits for the response's word on each redirect
                // (RedirectRule), instead of deciding by its own rule.
                request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                     QNetworkRequest::UserVerifiedRedirectPolicy);
            }
            reply = sendBody(request, verb.toLatin1());
        }
    }
    if (!reply) {
        return nullptr;
    }
    if (!ignore_ssl_errors_.isEmpty()) {
        reply->ignoreSslErrors(ignore_ssl_errors_);
    }
    qint64 buffer = read_buffer_size_;
    if (buffer < 0 && max_body_size_ > 0) {
        // Qt stops taking bytes off the socket while its buffer is full. The
        // response reads the buffer as it fills (a download into its file, a
        // reply kept in memory inside a read transaction, whose buffer is
        // one read buffer from its final head on) and refuses a body past the
        // limit: no more than the limit and a margin is taken off the
        // connection. A redirect's own body is Qt's alone and fits in the
        // limit and the margin.
        buffer = download_ ? qMin(max_body_size_ + kReadBufferMarginBytes, kDownloadReadBufferBytes)
                           : max_body_size_ + kReadBufferMarginBytes;
    }
    if (buffer >= 0) {
        reply->setReadBufferSize(buffer);
        // Qt's network thread hears of the size only once it runs the
        // request, which starts on the next turn of this thread's loop:
        // told again then, before any byte of the reply arrives.
        QMetaObject::invokeMethod(
            reply, [reply, buffer] { reply->setReadBufferSize(buffer); }, Qt::QueuedConnection);
    }
    copy.reply_ = reply;
    if (response) {
        response->setParent(reply);
        response->initialise(copy);
        return response;
    }
    return new HttpResponse(copy, reply);
}

QNetworkReply* HttpRequest::sendBody(const QNetworkRequest& request, const QByteArray& verb) const {
    QNetworkRequest sent = request;
    switch (body_type_) {
    case BodyMultiPart: {
        auto* multi_part = body_.value<QHttpMultiPart*>();
        if (!multi_part) {
            return client_->transport()->sendCustomRequest(sent, verb, QByteArray());
        }
        SetMultiPartType(&sent, *multi_part);
        QNetworkReply* reply = client_->transport()->sendCustomRequest(sent, verb, multi_part);
        if (reply) {
            multi_part->setParent(reply);
        }
        return reply;
    }
    case BodyFiles:
    case BodyFormData: {
        auto* multi_part = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (body_type_ == BodyFiles) {
            const auto files = body_.value<QMap<QString, QString>>();
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                auto* file = new QFile(it.value(), multi_part);
                if (!file->open(QIODevice::ReadOnly)) {
                    // An upload without its file would be reported as sent.
                    delete multi_part;
                    return new LocalErrorReply(
                        client_, sent, static_cast<QNetworkAccessManager::Operation>(operation_),
                        QNetworkReply::UnknownContentError,
                        QStringLiteral("Cannot open %1 for upload").arg(QFileInfo(it.value()).fileName()));
                }
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               ContentDispositionName(it.key()) +
                                   QStringLiteral(";filename=\"%1\"").arg(QFileInfo(it.value()).fileName()));
                part.setBodyDevice(file);
                multi_part->append(part);
            }
        } else {
            const QVariantMap parts = body_.toMap();
            for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader, ContentDispositionName(it.key()));
                part.setBody(it.value().toString().toUtf8());
                multi_part->append(part);
            }
        }
        SetMultiPartType(&sent, *multi_part);
        QNetworkReply* reply = client_->transport()->sendCustomRequest(sent, verb, multi_part);
        if (reply) {
            multi_part->setParent(reply);
        } else {
            delete multi_part;
        }
        return reply;
    }
    default:
        return client_->transport()->sendCustomRequest(sent, verb, body_.toByteArray());
    }
}

}  // namespace Kavu
