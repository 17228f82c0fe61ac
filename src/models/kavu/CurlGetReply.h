#pragma once
// The reply of a download and of its probe: a GET on libcurl, driven by the
// client's CurlMulti on this thread's event loop (nothing blocks, no thread
// is added). Downloads go out on it rather than on Qt's HTTP stack, which
// reads the body of a 401 or 407 answer whole before it reports anything.
// Here every status is an answer like any other, and what the reply holds is
// bounded whatever comes: the head (HttpHead), libcurl's receive buffer, and
// the body not yet read: the read buffer size (64 KiB when unset), or one
// piece of libcurl's (at most 16 KiB) when it was empty. While that is full
// the transfer is paused: nothing more is taken off the connection until
// the reader makes room. A body is stopped past its limit whatever the
// status, and so is an answer whose bytes on the wire (head, chunk framing
// and extensions, trailers, body) pass the limit and an allowance for
// honest framing: a peer cannot make it read without end by framing a
// small body.
//
// It behaves as one of Qt's replies to its users: metaDataChanged at the
// final head (status, reason, raw headers), readyRead and downloadProgress
// as body bytes come, errorOccurred for a status of 400 or more (once the
// body has come, as Qt does) and for transport failures, then finished;
// abort() reports OperationCanceledError and finished at once. It speaks
// only on its own turns of the event loop, never from inside libcurl.
//
// libcurl follows no redirect: each hop is a transfer of its own, as the
// client's RedirectRule decides for the request's policy (NoLessSafe when
// unset) and transport rule (UserVerified then waits for redirectAllowed),
// up to maximumRedirectsAllowed; the Authorization, Cookie and
// Proxy-Authorization headers stay with their origin. HTTP/1.1 on the
// multi's connections (kept for later transfers), no content or transfer
// coding asked for, no cookie engine, no authentication. The status and
// fields of an answer are libcurl's reading; HttpHead refuses what libcurl
// lets through and a stored file must not come from. No clock of its own:
// the response's time-out and stall time-out end it (abort); they stand
// still while it waits for a place of its host (isWaiting, waitingChanged).
// A kept connection with something to read on it is never used: the
// request then goes out on a new connection (CurlMulti::connectionIsClean).
// TLS: TLS 1.2 or newer, the peer and its host name verified against the
// request's CA certificates (the system store when it names none); TLS
// errors are never ignored. Proxy: the one Qt's proxy settings give for the
// address (QNetworkProxyFactory::proxyForQuery: the application proxy, or
// the system's and the environment's when Qt uses them), else none. It has
// no manager.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <array>

#include <curl/curl.h>

#include "models/kavu/HttpHead.h"
#include "models/kavu/RedirectRule.h"

namespace Kavu {

class CurlMulti;

class CurlGetReply : public QNetworkReply {
    Q_OBJECT
public:
    struct Options {
        qint64 max_body = -1;          // > 0: the most body bytes a transfer takes
        bool refuse_announced = true;  // and an announced length past it ends it at its head
        bool secure_transport = true;  // redirects follow the transport rule (RedirectRule)
    };

    CurlGetReply(const QNetworkRequest& request, const Options& options, CurlMulti* multi, QObject* parent);
    ~CurlGetReply() override;

    void abort() override;
    void close() override;  // as abort() while it runs
    void setReadBufferSize(qint64 size) override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    // Whether its transfer waits for a place of its host: nothing of it has
    // gone to libcurl yet. True from its making until its first transfer is
    // handed to libcurl, and again while a redirect's hop waits.
    bool isWaiting() const { return waiting_; }

signals:
    // isWaiting changed.
    void waitingChanged(bool waiting);

protected:
    qint64 readData(char* data, qint64 max_size) override;
    void ignoreSslErrorsImplementation(const QList<QSslError>&) override {}
    void sslConfigurationImplementation(QSslConfiguration& configuration) const override;
    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override;

private:
    friend class CurlMulti;

    // libcurl's callbacks: they take bytes in and note what came; the users
    // hear of it in deliver().
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    // Counts the bytes read off the connection (libcurl's debug callback,
    // whose answer it ignores); past the bound the transfer is refused, and
    // onProgress or onBody ends it.
    static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // Before the request goes out on a connection: a kept one with unread
    // bytes on it ends the transfer unsent; it goes out again on a new one.
    static int onPrerequest(void* self, char* peer_ip, char* local_ip, int peer_port, int local_port);
    // One transfer (a hop): the request to `url`, launched once the multi
    // gives it a place.
    void start(const QUrl& url);
    void launch();
    void setWaiting(bool waiting);
    // The hop's transfer again, from nothing, on a new connection (its place
    // kept).
    void relaunchOnNewConnection();
    bool configure(CURL* easy, const QUrl& url);
    void stopTransfer();
    void queueDelivery();
    // Tells the users of the head and the body bytes that came.
    void deliver();
    void reportHead();
    // The transfer ended (CurlMulti): what it brought is told, then its end.
    void transferDone(CURLcode code);
    void followRedirect();
    qint64 heldBytes() const { return body_.size() - body_pos_; }
    qint64 bodyRoom() const;
    void queueResume();
    void resume();
    void complete();
    void fail(QNetworkReply::NetworkError code, const QString& text);
    // Ends the transfer from inside a callback: the reply fails so.
    void refuse(QNetworkReply::NetworkError code, const QString& text);
    void refusePastTheLimit();

    QNetworkRequest request_;
    Options options_;
    RedirectRule redirect_rule_;
    QPointer<CurlMulti> multi_;
    QSslConfiguration ssl_configuration_;
    QUrl current_url_;
    CURL* easy_ = nullptr;
    curl_slist* header_list_ = nullptr;
    std::array<char, CURL_ERROR_SIZE> error_text_{};
    HttpHead head_;
    bool head_seen_ = false;      // the final head has come (or a redirect)
    int status_ = 0;              // of the final head, and its fields, as libcurl read them
    QList<QPair<QByteArray, QByteArray>> fields_;
    qint64 announced_length_ = -1;
    bool head_reported_ = false;
    QUrl redirect_;               // where the head said to go, not yet followed
    QByteArray body_;             // taken in, not yet read
    qsizetype body_pos_ = 0;
    qint64 body_received_ = 0;    // of this transfer
    qint64 wire_bound_ = -1;      // > 0: the most bytes a transfer reads in all
    qint64 wire_received_ = 0;    // of this transfer: head, framing and body
    bool body_news_ = false;      // body bytes the users have not heard of
    bool paused_ = false;
    bool resume_queued_ = false;
    bool delivery_queued_ = false;
    QNetworkReply::NetworkError refusal_code_ = QNetworkReply::NoError;
    QString refusal_text_;
    int redirects_ = 0;
    bool waiting_ = true;
    bool unclean_connection_ = false;  // the transfer was ended before its request (onPrerequest)
    bool fresh_connection_ = false;    // this hop's transfer asks for a new connection
    bool ended_ = false;              // finished, failed or aborted: reported once
    bool awaiting_redirect_ = false;  // UserVerified: waits for redirectAllowed
    QUrl pending_redirect_;
};

}  // namespace Kavu
