#pragma once
// libcurl's multi interface on the event loop of the thread that owns it
// (the client's thread): each socket libcurl asks to watch gets
// QSocketNotifiers, its time-out a single-shot QTimer, and each of their
// events runs curl_multi_socket_action, then tells the replies whose
// transfers ended (CurlGetReply::transferDone). Nothing here blocks (a
// transfer ended while its host name is looked up lets the lookup's thread
// go: CurlGetReply sets CURLOPT_QUICK_EXIT) and no thread is added but
// libcurl's lookups. libcurl's callbacks never reach a reply's users: a
// reply speaks only after libcurl has returned.
//
// Connections are kept and used again by later transfers to the same host
// (libcurl's connection cache, kMaxKeptConnections in all). At most
// kMaxConnectionsPerHost transfers run to one host (its origin) at once; the
// others wait here, holding nothing of libcurl's (a transfer handed to
// libcurl holds its buffers even while it waits for a connection), and start
// as places free up, in the order they came. Every TLS
// connection verifies its peer against the multi's one CurlTrust. A multi
// serves one list of CA certificates: a client whose list changes retires
// its multi (the retired one goes once its last transfer has ended) and
// makes a new one, so no connection verified against one list serves a
// transfer of another.
//
// A kept connection carries a request only when nothing waits to be read on
// it: bytes that came while it was idle (an answer nobody asked for, bytes
// past the last body) would be read as the next answer. libcurl 7.88 takes
// such a connection as alive; later libcurl refuses it (8.0: "deny reuse on
// unclean connections"). Here every transfer's connection is looked at just
// before its request goes out (CURLOPT_PREREQFUNCTION, connectionIsClean):
// the multi knows each connection's socket (CURLOPT_SOCKOPTFUNCTION,
// CURLOPT_CLOSESOCKETFUNCTION) and whether a request went out on it before.
//
// Not thread-safe: made, used and deleted on one thread.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>

class QUrl;

#include <curl/curl.h>

#include "models/kavu/CurlTrust.h"

class QSocketNotifier;

namespace Kavu {

class CurlGetReply;

class CurlMulti : public QObject {
    Q_OBJECT
public:
    static constexpr long kMaxConnectionsPerHost = 6;  // as Qt's HTTP/1 connections to a host
    static constexpr long kMaxKeptConnections = 16;

    // TLS connections verify their peer against `authorities` (the system
    // store when empty).
    explicit CurlMulti(const QList<QSslCertificate>& authorities, QObject* parent = nullptr);
    ~CurlMulti() override;

    // Sets a transfer's peer verification (CurlTrust::apply).
    bool applyTrust(CURL* easy) { return trust_.apply(easy); }
    // Lets the multi know the sockets of the connections the transfer opens
    // (for connectionIsClean); false when libcurl refuses it.
    bool trackSockets(CURL* easy);
    // Whether the connection of these addresses (as CURLOPT_PREREQFUNCTION
    // tells them) may carry a request now: a new one, or a kept one on which
    // nothing is waiting to be read (no byte, no end). The first request on
    // a connection is let through: what may come after its handshake (a TLS
    // session ticket) is read with its answer.
    bool connectionIsClean(const char* peer_ip, int peer_port, const char* local_ip, int local_port);
    // Whether the reply's transfer to `url` may begin now: then it holds a
    // place of that host until it leaves it. Otherwise it waits, and is
    // given a place and launched (CurlGetReply::launch) once one is free.
    bool takePlace(CurlGetReply* reply, const QUrl& url);
    // The reply leaves its place, or stops waiting for one.
    void leavePlace(CurlGetReply* reply);
    // Starts a transfer whose CURLOPT_PRIVATE is its CurlGetReply; false
    // when libcurl refuses it.
    bool add(CURL* easy);
    // Ends a transfer at once (never from inside a libcurl callback).
    void remove(CURL* easy);
    // No transfer is started here any more but the hops of those running:
    // the multi deletes itself once none runs.
    void retire();

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
    static int onTimer(CURLM* multi, long timeout_ms, void* self);
    static int onSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose);
    static int onCloseSocket(void* self, curl_socket_t socket);
    // Watches the socket for what libcurl asks (CURL_POLL_*).
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    // Lets libcurl act on the socket's events (or its time-out), then hands
    // the ended transfers to their replies.
    void act(curl_socket_t socket, int events);
    // Launches waiting replies of the host while it has places (on the
    // next turn: not from inside a reply's call).
    void startWaiting(const QString& host);
    void givePlace(CurlGetReply* reply, const QString& host);
    bool idle() const { return transfers_ == 0 && holders_.isEmpty() && waiting_.isEmpty(); }
    // Retired and idle: deleted on the next turn (unless a hop started a
    // transfer meanwhile).
    void deleteWhenIdle();

    CurlTrust trust_;
    CURLM* multi_ = nullptr;
    int transfers_ = 0;
    QHash<CurlGetReply*, QString> holders_;  // the replies holding a place, and its host
    QHash<QString, int> places_;             // places taken, by host
    QHash<QString, QList<QPointer<CurlGetReply>>> waiting_;  // by host, in the order they came
    bool retired_ = false;
    QTimer timer_;
    QHash<curl_socket_t, Watch> watches_;
    QHash<curl_socket_t, bool> connections_;  // the sockets of open connections: whether a request went out on it
};

}  // namespace Kavu
