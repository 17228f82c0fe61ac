#pragma once
// The per-request response: a child of its QNetworkReply that turns the
// reply's events into its own signals, binds the request's handlers to them,
// writes a download's body to "<path>.part" (renamed to the path once
// complete), enforces the time-out and sends the request again for retries
// and repetitions.
//
// Its clocks (time-out, stall time-out) stand still while the transfer of a
// download (or of its probe) waits for a connection: they start when the
// transfer leaves the per-host queue and is handed to libcurl
// (CurlGetReply::isWaiting), and stop again while a later transfer of the
// download waits.
//
// The library deletes the reply (and with it the response) after the final
// success, failure or time-out, unless a handler taking the reply pointer
// (finished, error or timeout with QNetworkReply*) is connected: that handler
// then owns the reply and must deleteLater it.

#include <QFile>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "models/kavu/HttpRequest.h"
#include "models/kavu/RedirectRule.h"

class QAuthenticator;
class QTimer;
class QSslPreSharedKeyAuthenticator;

namespace Kavu {

class HttpResponseTimeout;

class HttpResponse : public QObject {
    Q_OBJECT
public:
    HttpResponse(const HttpRequest& request, QObject* parent);

    // The current reply (null while a download is still probing).
    QNetworkReply* reply() const { return request_.reply(); }
    const HttpRequest& request() const { return request_; }

    // Cancels: aborts the running reply, or stops a download that is still
    // probing. Either way the error handlers hear OperationCanceledError.
    // Call on the thread the response lives on.
    void abort();

signals:
    void replyChanged(QNetworkReply* reply);
    void finished(QNetworkReply* reply);
    void finished();
    void finished(QByteArray result);
    void finished(QVariantMap resultMap);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void error(QByteArray error);
    void error();
    void error(QNetworkReply::NetworkError error);
    void error(QNetworkReply* reply);
    void timeout();
    void timeout(QNetworkReply* reply);
    void readyRead(QNetworkReply* reply);
    void downloadFileNameChanged(QString fileName);
    void downloadFileFinished();
    void downloadFileFinished(QString file);
    void downloadFileError();
    void downloadFileError(QString errorString);
    void encrypted();
    void metaDataChanged();
    void preSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator* authenticator);
    void redirectAllowed();
    void redirected(QUrl url);
    void sslErrors(QList<QSslError> errors);
    void retried();
    void repeated();
    void authenticationRequired(QAuthenticator* authentication);
    void authenticationRequireFailed();
    void authenticationRequireFailed(QNetworkReply* reply);
    void head(QList<QNetworkReply::RawHeaderPair> headers);
    void head(QMap<QString, QString> headers);
    void downloadFileProgress(qint64 bytesReceived, qint64 bytesTotal);

private slots:
    void onFinished();
    void onError(QNetworkReply::NetworkError error);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onTimeout();
    void onReadyRead();
    void onReadOnceReplyHeader();
    void onEncrypted();
    void onMetaDataChanged();
    void onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator* authenticator);
    void onRedirectAllowed();
    void onRedirected(QUrl url);
    void onSslErrors(QList<QSslError> errors);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onHandleHead();
    void onStalled();
    // The transfer waits for a connection (held) or has one: the clocks stop
    // or run on.
    void holdClocks(bool held);

private:
    friend class HttpDownloader;
    friend class HttpRequest;
    friend class HttpResponseTimeout;

    // Connects to the request's reply (if any), binds its handlers, stores it;
    // blocks until the reply ends when the request asks for it.
    void initialise(const HttpRequest& request);
    void bindHandlers(const HttpRequest& request);
    template <class Signal>
    bool hasReceiver(Signal signal) const;

    // The final failure of an attempt: download error, error handlers,
    // repetition. Returns whether a handler took the reply.
    bool emitFailure(QNetworkReply::NetworkError code, const QString& text, bool may_repeat);
    // Ends a download whose file cannot be written: one failure, the partial
    // file removed, the reply aborted without a second report.
    void failDownloadFile(const QString& text);
    // A download that ends without a reply of its own (found complete, or
    // cancelled while probing).
    void finishWithoutReply();
    void failWithoutReply(QNetworkReply::NetworkError code, const QString& text);
    void emitDownloadFinished();
    bool commitDownload();
    void sendAgain(const HttpRequest& request);
    void scheduleReplyDeletion();
    // Ends the attempt for what its reply brought (a body past the request's
    // limit, a stall): a download through failDownloadFile, else by aborting
    // the reply, whose failure then carries this code and text.
    void refuse(QNetworkReply::NetworkError code, const QString& text);
    // A memory reply's announced length or buffered body over the limit:
    // refused; false then.
    bool checkBodyLimit(QNetworkReply* reply);
    // A reply of Qt's kept in memory with a read buffer: Qt's network thread
    // takes no more off the connection until the buffer is read, and a body
    // left in it to the end could wait for good. holdBody reads what came
    // inside a read transaction of the reply (the buffer counts as emptied,
    // every byte stays); restoreBody rolls the transaction back, so the
    // handlers read the body from the reply as ever.
    bool holdsBody(const QNetworkReply* reply) const;
    void holdBody(QNetworkReply* reply);
    void restoreBody(QNetworkReply* reply);
    // Bytes came (or went): the stall clock starts again.
    void noteActivity();
    void restartStallTimer();
    void stopStallTimer();
    // The clocks follow whether the reply's transfer waits for a connection
    // (a download's reply or probe; any other reply never waits here).
    void followWaits(QNetworkReply* reply);
    // Aborts the running reply; one stopped before any of its answer came
    // retires its transport (HttpClient::retireTransport).
    void abortReply();

    HttpRequest request_;
    QFile file_;
    bool handlers_bound_ = false;
    HttpResponseTimeout* timeout_ = nullptr;
    bool clocks_held_ = false;
    bool stall_due_ = false;  // the stall clock starts once the clocks run
    int retries_left_ = 0;
    int authentication_attempts_ = 0;
    bool head_emitted_ = false;
    // Download state of the current reply.
    bool header_read_ = false;    // the first data (or the end) was looked at
    bool write_body_ = false;     // a 2xx reply whose body goes to the file
    bool file_failed_ = false;    // the failure was reported already
    qint64 expected_size_ = -1;   // final size of the file, -1 when unknown
    // Redirects of Qt's replies, decided here (RedirectRule): the request's
    // policy, where the reply is now, and why a redirect was refused.
    QNetworkRequest::RedirectPolicy redirect_policy_ = QNetworkRequest::NoLessSafeRedirectPolicy;
    QUrl current_url_;
    RedirectRule::Verdict redirect_refusal_ = RedirectRule::Verdict::kFollow;
    // The reply's head (or a redirect, or data) has come.
    bool head_seen_ = false;
    // The reply was ended here for its body or a stall (refuse).
    bool body_refused_ = false;
    // Body bytes read inside the reply's read transaction (holdBody).
    qint64 held_bytes_ = 0;
    QNetworkReply::NetworkError refusal_code_ = QNetworkReply::NoError;
    QString refusal_text_;
    QTimer* stall_timer_ = nullptr;
    // The probe's headers, repeated to the handlers of a download found
    // complete.
    QList<QNetworkReply::RawHeaderPair> downloader_header_pairs_;
    QMap<QString, QString> downloader_header_map_;
};

}  // namespace Kavu
