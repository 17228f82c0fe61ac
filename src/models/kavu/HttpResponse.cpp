#include "models/kavu/HttpResponse.h"

#include <QAuthenticator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QSslPreSharedKeyAuthenticator>
#include <QTimer>

#include <functional>

#include "models/kavu/CurlGetReply.h"
#include "models/kavu/HttpBlocker.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/HttpDownloader.h"
#include "models/kavu/HttpResponseTimeout.h"

namespace Kavu {
namespace {

int HttpStatus(const QNetworkReply* reply) {
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

// "bytes <first>-<last>/<total>" that continues a file of `offset` bytes
// (and, when both are known, of the expected total).
bool ContinuesAt(const QByteArray& content_range, qint64 offset, qint64 total) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(content_range));
    if (!match.hasMatch() || match.captured(1).toLongLong() != offset) {
        return false;
    }
    const QString reported_total = match.captured(3);
    return reported_total == QLatin1String("*") || total <= 0 || reported_total.toLongLong() == total;
}

// The body length the final response announced, or -1 when it announced
// none we can trust (absent, not a number, or counting encoded bytes). After
// a redirect Qt appends the new response's headers to the old ones, so a
// "Content-Length" can read "0, 79": the last value is the final response's.
qint64 AnnouncedLength(const QNetworkReply* reply) {
    if (!reply || reply->hasRawHeader("Content-Encoding") || !reply->hasRawHeader("Content-Length")) {
        return -1;
    }
    const QByteArray raw = reply->rawHeader("Content-Length");
    bool ok = false;
    const qint64 length = raw.mid(raw.lastIndexOf(',') + 1).trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QString ErrorName(QNetworkReply::NetworkError code) {
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
}

}  // namespace

HttpResponse::HttpResponse(const HttpRequest& request, QObject* parent)
    : QObject(parent), request_(request), retries_left_(request.retryCount()) {
    initialise(request);
}

template <class Signal>
bool HttpResponse::hasReceiver(Signal signal) const {
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void HttpResponse::initialise(const HttpRequest& request) {
    QNetworkReply* reply = request.reply();
    // A download's placeholder is made before any transfer: its clocks
    // start when the first one (the probe or the real request) gets a
    // connection.
    if (!reply && request.isDownload() && !handlers_bound_) {
        clocks_held_ = true;
    }
    // One time-out per response: a download's placeholder arms it when the
    // download starts, and it bounds the whole download, probe included.
    if (request.timeoutMs() > 0 && !timeout_) {
        timeout_ = new HttpResponseTimeout(this, request.timeoutMs(), clocks_held_);
    }
    redirect_policy_ = RedirectRule::PolicyOf(request.networkRequest());
    current_url_ = request.url();
    header_read_ = false;
    write_body_ = false;
    file_failed_ = false;
    redirect_refusal_ = RedirectRule::Verdict::kFollow;
    body_refused_ = false;
    head_seen_ = false;
    expected_size_ = -1;
    held_bytes_ = 0;

    if (reply) {
        connect(reply, &QNetworkReply::finished, this, &HttpResponse::onFinished);
        connect(reply, &QNetworkReply::finished, this, &HttpResponse::onHandleHead);
        connect(reply, &QNetworkReply::errorOccurred, this, &HttpResponse::onError);
        connect(reply, &QNetworkReply::downloadProgress, this, &HttpResponse::onDownloadProgress);
        connect(reply, &QNetworkReply::uploadProgress, this, &HttpResponse::onUploadProgress);
        connect(reply, &QNetworkReply::readyRead, this, &HttpResponse::onReadOnceReplyHeader);
        connect(reply, &QNetworkReply::readyRead, this, &HttpResponse::onReadyRead);
        connect(reply, &QNetworkReply::readyRead, this, &HttpResponse::onHandleHead);
        connect(reply, &QNetworkReply::encrypted, this, &HttpResponse::onEncrypted);
        connect(reply, &QNetworkReply::metaDataChanged, this, &HttpResponse::onMetaDataChanged);
        connect(reply, &QNetworkReply::redirected, this, &HttpResponse::onRedirected);
        connect(reply, &QNetworkReply::sslErrors, this, &HttpResponse::onSslErrors);
        connect(reply, &QNetworkReply::redirectAllowed, this, &HttpResponse::onRedirectAllowed);
        connect(reply, &QNetworkReply::preSharedKeyAuthenticationRequired, this,
                &HttpResponse::onPreSharedKeyAuthenticationRequired);
        if (QNetworkAccessManager* manager = reply->manager()) {
            connect(manager, &QNetworkAccessManager::authenticationRequired, this,
                    &HttpResponse::onAuthenticationRequired);
        }
    }
    // A download's placeholder binds at once, before it has a reply: the
    // downloader may end the download without one (found complete,
    // cancelled) and still has to tell the handlers.
    if (!handlers_bound_ && (reply || request.isDownload())) {
        bindHandlers(request);
        handlers_bound_ = true;
    }
    QNetworkReply* previous = request_.reply();
    request_ = request;
    // A download has one stall clock from its start to its end: the probe's
    // bytes and the real reply's restart it, sending the real request does not.
    const bool clock_running = (stall_timer_ && stall_timer_->isActive()) || stall_due_;
    if (request.stallTimeoutMs() > 0 && (reply || request.isDownload()) && !clock_running) {
        restartStallTimer();
    }
    if (reply) {
        followWaits(reply);
    }
    if (reply && reply != previous) {
        emit replyChanged(reply);
    }
    if (reply && request.isBlocking() && reply->isRunning()) {
        auto* blocker = new HttpBlocker(reply);
        connect(reply, &QNetworkReply::finished, blocker, &QEventLoop::quit);
        blocker->exec();
    }
}

// ---- handler binding ---------------------------------------------------------

namespace {

// A receiver slot given as SLOT() writes it, connected when it takes the
// signal's arguments (or a leading part of them).
bool BindSlot(HttpResponse* response, const QMetaMethod& signal, const QString& signature,
              const QVariant& handler) {
    if (signature.isEmpty()) {
        return false;
    }
    const int code = (signature.at(0).unicode() - '0') % 4;
    if (code < 0 || code > 2) {
        return false;
    }
    QObject* receiver = handler.value<QObject*>();
    if (!receiver) {
        return false;
    }
    QByteArray signal_text = signal.methodSignature();
    signal_text.replace("qlonglong", "qint64");
    const QByteArray normal_signal = QMetaObject::normalizedSignature(signal_text.constData());
    const QByteArray normal_slot = QMetaObject::normalizedSignature(signature.mid(1).toLatin1().constData());
    if (!QMetaObject::checkConnectArgs(normal_signal.constData(), normal_slot.constData())) {
        return false;
    }
    const int index = receiver->metaObject()->indexOfMethod(normal_slot.constData());
    if (index < 0) {
        return false;
    }
    return bool(QObject::connect(response, signal, receiver, receiver->metaObject()->method(index)));
}

// One overload: a callable of exactly its parameter list, else a slot.
template <class... Args>
bool BindOverload(HttpResponse* response, void (HttpResponse::*signal)(Args...), const QString& signature,
                  const QVariant& handler) {
    using Function = std::function<void(Args...)>;
    const QMetaType type = QMetaType::fromType<Function>();
    if (signature == QLatin1String(type.name())) {
        if (handler.metaType() != type && !handler.canConvert(type)) {
            return false;
        }
        const Function function = handler.value<Function>();
        if (!function) {
            return false;
        }
        return bool(QObject::connect(
            response, signal, response, [function](Args... args) { function(args...); }, Qt::DirectConnection));
    }
    return BindSlot(response, QMetaMethod::fromSignal(signal), signature, handler);
}

}  // namespace

void HttpResponse::bindHandlers(const HttpRequest& request) {
    using R = HttpResponse;
    for (auto it = request.handlers().cbegin(); it != request.handlers().cend(); ++it) {
        for (const auto& bound : it.value()) {
            auto bind = [&](auto signal) { BindOverload(this, signal, bound.first, bound.second); };
            switch (it.key()) {
            case HandleFinished:
                bind(qOverload<>(&R::finished));
                bind(qOverload<QByteArray>(&R::finished));
                bind(qOverload<QVariantMap>(&R::finished));
                bind(qOverload<QNetworkReply*>(&R::finished));
                break;
            case HandleError:
                bind(qOverload<>(&R::error));
                bind(qOverload<QByteArray>(&R::error));
                bind(qOverload<QNetworkReply*>(&R::error));
                bind(qOverload<QNetworkReply::NetworkError>(&R::error));
                break;
            case HandleDownloadProgress:
                bind(&R::downloadProgress);
                break;
            case HandleUploadProgress:
                bind(&R::uploadProgress);
                break;
            case HandleTimeout:
                bind(qOverload<QNetworkReply*>(&R::timeout));
                bind(qOverload<>(&R::timeout));
                break;
            case HandleReadyRead:
                bind(&R::readyRead);
                break;
            case HandleDownloadFileFinished:
                bind(qOverload<>(&R::downloadFileFinished));
                bind(qOverload<QString>(&R::downloadFileFinished));
                break;
            case HandleDownloadFileError:
                bind(qOverload<>(&R::downloadFileError));
                bind(qOverload<QString>(&R::downloadFileError));
                break;
            case HandleEncrypted:
                bind(&R::encrypted);
                break;
            case HandleMetaDataChanged:
                bind(&R::metaDataChanged);
                break;
            case HandlePreSharedKeyAuthenticationRequired:
                bind(&R::preSharedKeyAuthenticationRequired);
                break;
            case HandleRedirectAllowed:
                bind(&R::redirectAllowed);
                break;
            case HandleRedirected:
                bind(&R::redirected);
                break;
            case HandleSslErrors:
                bind(&R::sslErrors);
                break;
            case HandleRetried:
                bind(&R::retried);
                break;
            case HandleRepeated:
                bind(&R::repeated);
                break;
            case HandleAuthenticationRequired:
                bind(&R::authenticationRequired);
                break;
            case HandleAuthenticationRequireFailed:
                bind(qOverload<>(&R::authenticationRequireFailed));
                bind(qOverload<QNetworkReply*>(&R::authenticationRequireFailed));
                break;
            case HandleHead:
                bind(qOverload<QList<QNetworkReply::RawHeaderPair>>(&R::head));
                bind(qOverload<QMap<QString, QString>>(&R::head));
                break;
            case HandleDownloadFileProgress:
                bind(&R::downloadFileProgress);
                break;
            case HandleDownloadFileNameChanged:
                bind(&R::downloadFileNameChanged);
                break;
            default:
                break;
            }
        }
    }
}

// ---- reply events ------------------------------------------------------------

void HttpResponse::onFinished() {
    stopStallTimer();
    QNetworkReply* reply = request_.reply();
    restoreBody(reply);
    if (!reply || reply->error() != QNetworkReply::NoError || file_failed_) {
        return;  // onError has dealt with it
    }
    if (!request_.isDownload() && !checkBodyLimit(reply)) {
        return;  // refused: onError has reported it
    }
    if (request_.isRetried()) {
        emit retried();
    }
    if (request_.isDownload() && !commitDownload()) {
        return;
    }
    bool reply_taken = false;
    if (hasReceiver(qOverload<QNetworkReply*>(&HttpResponse::finished))) {
        emit finished(reply);
        reply_taken = true;
    }
    if (hasReceiver(qOverload<>(&HttpResponse::finished)) ||
        hasReceiver(qOverload<QByteArray>(&HttpResponse::finished)) ||
        hasReceiver(qOverload<QVariantMap>(&HttpResponse::finished))) {
        const QByteArray body = reply->readAll();
        emit finished();
        emit finished(body);
        emit finished(QJsonDocument::fromJson(body).object().toVariantMap());
    }
    request_.repeat_count_ -= 1;
    if (request_.repeat_count_ <= 0) {
        emit repeated();
    } else {
        sendAgain(request_);
    }
    if (!reply_taken) {
        reply->deleteLater();
    }
}

void HttpResponse::onError(QNetworkReply::NetworkError code) {
    stopStallTimer();
    QNetworkReply* reply = request_.reply();
    restoreBody(reply);  // an error page is read whole by the error handlers
    if (file_failed_) {
        scheduleReplyDeletion();  // the download's failure was reported already
        return;
    }
    // The reply stopped a body past the limit itself: as refuse() would.
    const bool too_large = reply && reply->attribute(kBodyLimitAttribute).toBool();
    if (too_large && request_.isDownload()) {
        file_.close();
        QFile::remove(PartialPath(request_.downloadPath()));
    }
    // A refused body comes again on a retry: none is made.
    const int noted = body_refused_ || too_large ? 0 : retries_left_;
    retries_left_ -= 1;
    if (noted >= 1) {
        HttpRequest again = request_;
        again.retry_count_ = retries_left_;
        again.retried_ = true;
        sendAgain(again);
        scheduleReplyDeletion();
        return;
    }
    if (request_.isRetried()) {
        emit retried();
    }
    QString text = reply ? reply->errorString() : QString();
    if (redirect_refusal_ != RedirectRule::Verdict::kFollow) {
        code = RedirectRule::ErrorOf(redirect_refusal_);
        text = RedirectRule::TextOf(redirect_refusal_);
    }
    if (body_refused_) {
        code = refusal_code_;
        text = refusal_text_;
    }
    if (text.isEmpty()) {
        text = ErrorName(code);
    }
    if (!emitFailure(code, text, true)) {
        scheduleReplyDeletion();
    }
}

bool HttpResponse::emitFailure(QNetworkReply::NetworkError code, const QString& text, bool may_repeat) {
    QNetworkReply* reply = request_.reply();
    if (request_.isDownload()) {
        file_.close();
        emit downloadFileError();
        emit downloadFileError(QStringLiteral("Url: %1 file: %2 error: %3")
                                   .arg(request_.url().toString(), request_.downloadPath(), text));
    }
    bool reply_taken = false;
    if (reply && hasReceiver(qOverload<QNetworkReply*>(&HttpResponse::error))) {
        emit error(reply);
        reply_taken = true;
    }
    emit error();
    emit error(code);
    emit error(text.toLocal8Bit());
    if (may_repeat) {
        request_.repeat_count_ -= 1;
        if (request_.repeat_count_ < 1) {
            emit repeated();
        } else {
            sendAgain(request_);
        }
    }
    return reply_taken;
}

void HttpResponse::onTimeout() {
    QNetworkReply* reply = request_.reply();
    if (!reply && request_.isDownload()) {
        // Still probing: the download ends here, without a real request.
        if (auto* downloader = findChild<HttpDownloader*>(QString(), Qt::FindDirectChildrenOnly)) {
            downloader->stop(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        }
        return;
    }
    if (!reply || !reply->isRunning()) {
        return;
    }
    const QPointer<HttpResponse> alive(this);
    // Qt reports the abort at once (OperationCanceledError, then finished):
    // onError runs inside, so a time-out is a failed attempt.
    abortReply();
    if (!alive) {
        return;
    }
    bool reply_taken = false;
    if (hasReceiver(qOverload<QNetworkReply*>(&HttpResponse::timeout))) {
        emit timeout(reply);
        reply_taken = true;
    }
    if (hasReceiver(qOverload<>(&HttpResponse::timeout))) {
        emit timeout();
    }
    if (!reply_taken) {
        reply->deleteLater();
    }
}

void HttpResponse::onReadOnceReplyHeader() {
    if (!request_.isDownload() || header_read_) {
        return;
    }
    header_read_ = true;
    QNetworkReply* reply = request_.reply();
    disconnect(reply, &QNetworkReply::readyRead, this, &HttpResponse::onReadOnceReplyHeader);
    const int status = HttpStatus(reply);
    if (status < 200 || status >= 300) {
        return;  // an error page: the failure path reports it
    }
    const qint64 offset = request_.bytes_in_file_;
    // Appending is right only when the server sent exactly the rest; a
    // server that ignored the range sends the whole file: start over.
    const bool append = request_.networkRequest().hasRawHeader("Range") && status == 206 &&
                        ContinuesAt(reply->rawHeader("Content-Range"), offset, request_.total_size_);
    if (!append) {
        request_.bytes_in_file_ = 0;
    }
    const qint64 length = AnnouncedLength(reply);
    if (length >= 0) {
        expected_size_ = length + request_.bytes_in_file_;
        request_.total_size_ = expected_size_;
    } else {
        expected_size_ = request_.total_size_ > 0 ? request_.total_size_ : -1;
    }
    const qint64 limit = request_.maxBodySizeValue();
    if (limit > 0 && expected_size_ > limit) {
        refuse(QNetworkReply::UnknownContentError,
               QStringLiteral("Url: %1 file of %2 bytes is over the limit of %3 bytes")
                   .arg(request_.url().toString())
                   .arg(expected_size_)
                   .arg(limit));
        return;
    }
    file_.setFileName(PartialPath(request_.downloadPath()));
    const QIODevice::OpenMode mode = append ? (QIODevice::WriteOnly | QIODevice::Append)
                                            : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!file_.open(mode)) {
        failDownloadFile(QStringLiteral("Url: %1 %2 Non-Writable")
                             .arg(request_.url().toString(), request_.downloadPath()));
        return;
    }
    write_body_ = true;
}

void HttpResponse::onReadyRead() {
    QNetworkReply* reply = request_.reply();
    head_seen_ = true;
    noteActivity();
    if (file_failed_ || body_refused_) {
        return;
    }
    const qint64 limit = request_.maxBodySizeValue();
    if (request_.isDownload() && write_body_ && file_.isOpen()) {
        const QByteArray data = reply->readAll();
        if (limit > 0 && request_.bytes_in_file_ + data.size() > limit) {
            refuse(QNetworkReply::UnknownContentError,
                   QStringLiteral("Url: %1 file passed the limit of %2 bytes").arg(request_.url().toString()).arg(limit));
            return;
        }
        if (file_.write(data) != data.size()) {
            failDownloadFile(QStringLiteral("Url: %1 %2 Write failed!")
                                 .arg(request_.url().toString(), request_.downloadPath()));
            return;
        }
        request_.bytes_in_file_ += data.size();
        emit downloadFileProgress(request_.bytes_in_file_, request_.total_size_);
    } else if (request_.isDownload()) {
        // An error page (only a 2xx answer is written to the file): read and
        // dropped as it comes, or its transfer, paused while the read buffer
        // is full, would wait for good instead of ending with the server's
        // answer. The transfer stops a page past the limit itself.
        reply->readAll();
    } else {
        if (hasReceiver(&HttpResponse::readyRead)) {
            restoreBody(reply);  // what its handlers have not read is theirs again
        }
        if (!checkBodyLimit(reply)) {
            return;
        }
    }
    const QPointer<HttpResponse> alive(this);
    emit readyRead(reply);
    if (alive) {
        holdBody(reply);
    }
}

bool HttpResponse::holdsBody(const QNetworkReply* reply) const {
    // A download's body goes to its file as it comes, and a download's
    // transfer (or its probe's) bounds its own buffer (CurlGetReply).
    return reply && !request_.isDownload() && reply->readBufferSize() > 0 && !qobject_cast<const CurlGetReply*>(reply);
}

void HttpResponse::holdBody(QNetworkReply* reply) {
    if (!holdsBody(reply) || !reply->isOpen() || reply->isFinished()) {
        return;
    }
    if (!reply->isTransactionStarted()) {
        reply->startTransaction();
    }
    // Reading one byte past what is buffered reaches the reply's own read,
    // which tells Qt's network thread its buffer is empty; the transaction
    // keeps every byte for the end.
    const qint64 skipped = reply->skip(reply->bytesAvailable() + 1);
    held_bytes_ += qMax<qint64>(0, skipped);
}

void HttpResponse::restoreBody(QNetworkReply* reply) {
    if (reply && reply->isTransactionStarted()) {
        reply->rollbackTransaction();
    }
    held_bytes_ = 0;
}

bool HttpResponse::checkBodyLimit(QNetworkReply* reply) {
    const qint64 limit = request_.maxBodySizeValue();
    if (limit <= 0 || !reply || body_refused_) {
        return !body_refused_;
    }
    const qint64 size = qMax(reply->bytesAvailable() + held_bytes_, AnnouncedLength(reply));
    if (size <= limit) {
        return true;
    }
    refuse(QNetworkReply::UnknownContentError,
           QStringLiteral("Reply body over the limit of %1 bytes").arg(limit));
    return false;
}

void HttpResponse::refuse(QNetworkReply::NetworkError code, const QString& text) {
    if (request_.isDownload()) {
        failDownloadFile(text);
        return;
    }
    body_refused_ = true;
    refusal_code_ = code;
    refusal_text_ = text;
    QNetworkReply* reply = request_.reply();
    if (reply && reply->isRunning()) {
        abortReply();  // onError reports the refusal
    } else if (reply) {
        onError(code);
    }
}

void HttpResponse::noteActivity() {
    if (stall_timer_ && stall_timer_->isActive()) {
        restartStallTimer();
    }
}

void HttpResponse::restartStallTimer() {
    if (clocks_held_) {
        stall_due_ = true;  // a full stall time-out once the transfer has a connection
        return;
    }
    if (!stall_timer_) {
        stall_timer_ = new QTimer(this);
        stall_timer_->setSingleShot(true);
        connect(stall_timer_, &QTimer::timeout, this, &HttpResponse::onStalled);
    }
    stall_timer_->start(request_.stallTimeoutMs());
}

void HttpResponse::stopStallTimer() {
    stall_due_ = false;
    if (stall_timer_) {
        stall_timer_->stop();
    }
}

void HttpResponse::followWaits(QNetworkReply* reply) {
    auto* transfer = qobject_cast<CurlGetReply*>(reply);
    holdClocks(transfer && transfer->isWaiting());
    if (transfer) {
        connect(transfer, &CurlGetReply::waitingChanged, this, &HttpResponse::holdClocks, Qt::UniqueConnection);
    }
}

void HttpResponse::holdClocks(bool held) {
    if (held == clocks_held_) {
        return;
    }
    clocks_held_ = held;
    if (timeout_) {
        held ? timeout_->hold() : timeout_->resume();
    }
    if (held && stall_timer_ && stall_timer_->isActive()) {
        stall_timer_->stop();
        stall_due_ = true;
    } else if (!held && std::exchange(stall_due_, false)) {
        restartStallTimer();
    }
}

void HttpResponse::onStalled() {
    QNetworkReply* reply = request_.reply();
    const QString text =
        QStringLiteral("Url: %1 no data for %2 ms").arg(request_.url().toString()).arg(request_.stallTimeoutMs());
    if (!reply && request_.isDownload()) {
        // Silent while probing: the download ends without a real request,
        // and, as any stalled download, leaves no partial file.
        if (!request_.downloadPath().isEmpty()) {
            QFile::remove(PartialPath(request_.downloadPath()));
        }
        if (auto* downloader = findChild<HttpDownloader*>(QString(), Qt::FindDirectChildrenOnly)) {
            downloader->stop(QNetworkReply::TimeoutError, text);
        }
        return;
    }
    if (!reply || !reply->isRunning()) {
        return;
    }
    refuse(QNetworkReply::TimeoutError, text);
}

bool HttpResponse::commitDownload() {
    QNetworkReply* reply = request_.reply();
    onReadOnceReplyHeader();  // an empty body brings no readyRead
    if (file_failed_) {
        return false;
    }
    const QString path = request_.downloadPath();
    if (!write_body_) {
        file_.close();
        if (!emitFailure(QNetworkReply::ProtocolFailure,
                         QStringLiteral("unexpected HTTP status %1").arg(HttpStatus(reply)), false)) {
            scheduleReplyDeletion();
        }
        return false;
    }
    if (!file_.flush() || (expected_size_ >= 0 && request_.bytes_in_file_ != expected_size_)) {
        // Short of the announced length: the partial file stays for a resume.
        const QString text = QStringLiteral("incomplete, %1 of %2 bytes")
                                 .arg(request_.bytes_in_file_)
                                 .arg(expected_size_);
        if (!emitFailure(QNetworkReply::RemoteHostClosedError, text, false)) {
            scheduleReplyDeletion();
        }
        return false;
    }
    file_.close();
    if (QFile::exists(path) && !QFile::remove(path)) {
        failDownloadFile(QStringLiteral("Url: %1 %2 Non-Writable").arg(request_.url().toString(), path));
        return false;
    }
    if (!QFile::rename(PartialPath(path), path)) {
        failDownloadFile(QStringLiteral("Url: %1 %2 Write failed!").arg(request_.url().toString(), path));
        return false;
    }
    emit downloadFileFinished();
    emit downloadFileFinished(path);
    return true;
}

void HttpResponse::failDownloadFile(const QString& text) {
    stopStallTimer();
    file_failed_ = true;
    write_body_ = false;
    file_.close();
    QFile::remove(PartialPath(request_.downloadPath()));
    emit downloadFileError();
    emit downloadFileError(text);
    emit error();
    emit error(QNetworkReply::UnknownContentError);
    emit error(text.toLocal8Bit());
    QNetworkReply* reply = request_.reply();
    if (reply && reply->isRunning()) {
        abortReply();  // onError only schedules the deletion now
    } else {
        scheduleReplyDeletion();
    }
}

void HttpResponse::finishWithoutReply() {
    const QString path = request_.downloadPath();
    const qint64 length = request_.total_size_;
    emit head(downloader_header_pairs_);
    emit head(downloader_header_map_);
    emit downloadFileProgress(length, length);
    emit downloadFileFinished();
    emit downloadFileFinished(path);
    emit finished();
    emit finished(QByteArray());
    emit finished(QVariantMap());
    emit finished(static_cast<QNetworkReply*>(nullptr));
    emit repeated();
    deleteLater();
}

void HttpResponse::failWithoutReply(QNetworkReply::NetworkError code, const QString& text) {
    emitFailure(code, text, false);
    deleteLater();
}

void HttpResponse::sendAgain(const HttpRequest& request) {
    HttpRequest again = request;
    again.reply_ = nullptr;
    again.exec();
}

void HttpResponse::scheduleReplyDeletion() {
    if (QNetworkReply* reply = request_.reply()) {
        reply->deleteLater();
    }
}

void HttpResponse::abortReply() {
    QNetworkReply* reply = request_.reply();
    if (!reply || !reply->isRunning()) {
        return;
    }
    if (!head_seen_ && request_.client()) {
        // Nothing of the answer has come: its manager's thread may be held
        // by it (a 401 or 407 body); later requests go out on another one.
        request_.client()->retireTransport(reply->manager());
    }
    reply->abort();
}

void HttpResponse::abort() {
    if (request_.reply()) {
        abortReply();
        return;
    }
    if (auto* downloader = findChild<HttpDownloader*>(QString(), Qt::FindDirectChildrenOnly)) {
        downloader->cancel();
    }
}

// ---- forwarding ----------------------------------------------------------------

void HttpResponse::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal) {
    noteActivity();
    // What Qt's network thread has taken off the connection: past the limit,
    // a memory reply is refused even while its buffered bytes have not all
    // reached this thread yet.
    const qint64 limit = request_.maxBodySizeValue();
    if (!request_.isDownload() && limit > 0 && bytesReceived > limit && !body_refused_) {
        refuse(QNetworkReply::UnknownContentError, QStringLiteral("Reply body over the limit of %1 bytes").arg(limit));
        return;
    }
    emit downloadProgress(bytesReceived, bytesTotal);
}

void HttpResponse::onUploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    noteActivity();  // bytes going out count as progress too
    emit uploadProgress(bytesSent, bytesTotal);
}

void HttpResponse::onEncrypted() {
    emit encrypted();
}

void HttpResponse::onMetaDataChanged() {
    head_seen_ = true;
    noteActivity();
    // A memory reply announcing more than it may hold ends before its body
    // is read (a download checks its total once it knows whether it resumes).
    QNetworkReply* reply = request_.reply();
    if (!request_.isDownload() && !checkBodyLimit(reply)) {
        return;
    }
    // A redirect's own body never reaches the reply: Qt reads it alone, and
    // hears of room in its buffer only when the reply is read. Until the
    // final answer's head the buffer holds the limit and a margin; from then
    // on one read buffer, read as it fills (holdBody).
    const int status = HttpStatus(reply);
    if (holdsBody(reply) && request_.readBufferSizeValue() < 0 && request_.maxBodySizeValue() > 0 &&
        (status < 300 || status >= 400) && reply->readBufferSize() > kMemoryReadBufferBytes) {
        reply->setReadBufferSize(kMemoryReadBufferBytes);
    }
    emit metaDataChanged();
}

void HttpResponse::onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator* authenticator) {
    emit preSharedKeyAuthenticationRequired(authenticator);
}

void HttpResponse::onRedirectAllowed() {
    emit redirectAllowed();
}

void HttpResponse::onRedirected(QUrl url) {
    head_seen_ = true;
    emit redirected(url);
    QNetworkReply* reply = request_.reply();
    // Ours to decide: a reply of Qt's that HttpRequest::send had wait for
    // this word (a download's reply decides with the same rule itself).
    if (!reply || !RedirectRule::Decides(redirect_policy_) ||
        RedirectRule::PolicyOf(reply->request()) != QNetworkRequest::UserVerifiedRedirectPolicy) {
        return;
    }
    const QUrl target = current_url_.resolved(url);
    const RedirectRule::Verdict verdict =
        RedirectRule(redirect_policy_, request_.isSecureTransport()).check(current_url_, target);
    if (verdict != RedirectRule::Verdict::kFollow) {
        redirect_refusal_ = verdict;
        abortReply();
        return;
    }
    current_url_ = target;
    emit reply->redirectAllowed();
}

void HttpResponse::onSslErrors(QList<QSslError> errors) {
    emit sslErrors(errors);
}

void HttpResponse::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator) {
    if (reply != request_.reply()) {
        return;
    }
    authentication_attempts_ += 1;
    if (authentication_attempts_ >= 2) {
        emit authenticationRequireFailed();
        emit authenticationRequireFailed(reply);
    }
    const int limit = request_.authenticationLimitValue();
    if (limit >= 0 && authentication_attempts_ > limit) {
        return;
    }
    if (request_.authenticatorValue().isNull()) {
        emit authenticationRequired(authenticator);
    } else {
        authenticator->setUser(request_.authenticatorValue().user());
        authenticator->setPassword(request_.authenticatorValue().password());
    }
}

void HttpResponse::onHandleHead() {
    if (head_emitted_) {
        return;
    }
    head_emitted_ = true;
    QNetworkReply* reply = request_.reply();
    if (!reply || !(hasReceiver(qOverload<QList<QNetworkReply::RawHeaderPair>>(&HttpResponse::head)) ||
                    hasReceiver(qOverload<QMap<QString, QString>>(&HttpResponse::head)))) {
        return;
    }
    const QList<QNetworkReply::RawHeaderPair> pairs = reply->rawHeaderPairs();
    emit head(pairs);
    QMap<QString, QString> map;
    for (const auto& [name, value] : pairs) {
        map.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    emit head(map);
}

}  // namespace Kavu
