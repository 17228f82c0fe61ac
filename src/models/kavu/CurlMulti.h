#pragma once
// libcurl's multi interface on the event loop of the thread that owns it
// (the client's thread): each socket libcurl asks to watch gets
// QSocketNotifiers, its time-out a single-shot QTimer, and each of their
// events runs curl_multi_socket_action, then tells the replies whose
// transfers ended (CurlGetReply::transferDone). Nothing here blocks and no
// thread is added. libcurl's callbacks never reach a reply's users: a reply
// speaks only after libcurl has returned.
//
// Not thread-safe: made, used and deleted on one thread.

#include <QHash>
#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;

namespace Kavu {

class CurlMulti : public QObject {
    Q_OBJECT
public:
    explicit CurlMulti(QObject* parent = nullptr);
    ~CurlMulti() override;

    // Starts a transfer whose CURLOPT_PRIVATE is its CurlGetReply; false
    // when libcurl refuses it.
    bool add(CURL* easy);
    // Ends a transfer at once (never from inside a libcurl callback).
    void remove(CURL* easy);

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
    static int onTimer(CURLM* multi, long timeout_ms, void* self);
    // Watches the socket for what libcurl asks (CURL_POLL_*).
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    // Lets libcurl act on the socket's events (or its time-out), then hands
    // the ended transfers to their replies.
    void act(curl_socket_t socket, int events);

    CURLM* multi_ = nullptr;
    QTimer timer_;
    QHash<curl_socket_t, Watch> watches_;
};

}  // namespace Kavu
