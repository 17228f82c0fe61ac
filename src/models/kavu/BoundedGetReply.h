#pragma once
// A GET of our own over one QTcpSocket (QSslSocket for https): HTTP/1.1,
// one request per connection, no compression, no authentication. Downloads
// go out on it (their probe too), because Qt's HTTP stack reads the body of
// a 401 or 407 answer whole before it reports anything, outside the read
// buffer's limit: an endless one fills memory for as long as it comes. Here
// every status is an answer like any other, and what the reply holds is
// bounded whatever comes: the head (64 KiB), the socket's buffer (64 KiB)
// and the body not yet read (the read buffer size; 0 keeps Qt's meaning, no
// limit). While its body buffer is full it takes nothing off the
// connection, so a server that keeps sending waits.
//
// It behaves as one of Qt's replies to its users: metaDataChanged at the
// final head (status, reason, raw headers), readyRead and downloadProgress
// as body bytes come, errorOccurred for a status of 400 or more (once the
// body has come, as Qt does) and for transport failures, then finished;
// abort() reports OperationCanceledError and finished at once. Redirects
// follow the request's RedirectPolicyAttribute (NoLessSafe when unset;
// UserVerified waits for redirectAllowed) up to maximumRedirectsAllowed,
// and drop the Authorization and Cookie headers when they leave the origin.
// Over https it uses the request's TLS settings, with the peer checked
// against the host. It has no manager.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

#include "models/kavu/HttpAnswerReader.h"

class QTcpSocket;

namespace Kavu {

class BoundedGetReply : public QNetworkReply {
    Q_OBJECT
public:
    BoundedGetReply(const QNetworkRequest& request, QObject* parent);
    ~BoundedGetReply() override;

    void abort() override;
    void close() override;  // as abort() while it runs
    void ignoreSslErrors() override;
    void setReadBufferSize(qint64 size) override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override;
    void sslConfigurationImplementation(QSslConfiguration& configuration) const override;
    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override;

private:
    void connectTo(const QUrl& url);
    void onConnected();
    void onSocketClosed();
    void onSocketError();
    // Takes what the socket holds, as far as the body buffer has room,
    // reports it, and ends the reply when the answer is complete.
    void pump();
    void queuePump();
    // The final head has come: a redirect is followed, any other answer
    // reported.
    void onHead();
    qint64 bodyRoom() const;
    void complete();
    void fail(QNetworkReply::NetworkError code, const QString& text);
    void closeSocket();

    QNetworkRequest request_;
    QUrl current_url_;
    QTcpSocket* socket_ = nullptr;
    bool request_sent_ = false;
    QSslConfiguration ssl_configuration_;
    QList<QSslError> ssl_errors_to_ignore_;
    bool ignore_all_ssl_errors_ = false;
    HttpAnswerReader reader_;
    QByteArray body_;  // taken off the socket, not yet read
    qsizetype body_pos_ = 0;
    int redirects_ = 0;
    bool peer_closed_ = false;
    bool pump_queued_ = false;
    bool ended_ = false;              // finished, failed or aborted: reported once
    bool awaiting_redirect_ = false;  // UserVerified: waits for redirectAllowed
    QUrl pending_redirect_;
};

}  // namespace Kavu
