#include "models/kavu/CurlMulti.h"

#include <QPointer>
#include <QSocketNotifier>

#include <limits>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "models/kavu/CurlGetReply.h"
#include "models/kavu/RedirectRule.h"

namespace Kavu {
namespace {

// libcurl's global state, set up once for the process (thread-safe in the
// libcurl the program is built with) and kept to its end.
void InitialiseCurlOnce() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
}

// A notifier's end: switched off at once (no event of it comes any more),
// deleted later (it may be the one emitting now).
void Retire(QSocketNotifier*& notifier) {
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
}

// The address and port of one end of a socket, as libcurl writes them
// (inet_ntop), or false.
bool EndOf(curl_socket_t socket, bool peer, QByteArray* address, int* port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    auto* generic = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? getpeername(socket, generic, &length) : getsockname(socket, generic, &length)) != 0) {
        return false;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        *port = ntohs(in->sin_port);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    } else if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        *port = ntohs(in6->sin6_port);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
    } else {
        return false;
    }
    *address = QByteArray(text);
    return true;
}

// Whether something waits to be read on the socket: bytes, its end, or an
// error. Never waits.
bool HasInput(curl_socket_t socket) {
    pollfd watched{socket, POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

}  // namespace

CurlMulti::CurlMulti(const QList<QSslCertificate>& authorities, QObject* parent)
    : QObject(parent), trust_((InitialiseCurlOnce(), authorities)) {  // libcurl is set up before the trust asks it
    multi_ = curl_multi_init();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxKeptConnections);
}

CurlMulti::~CurlMulti() {
    // Transfers still added are let go by libcurl here; their replies only
    // free their handles afterwards.
    curl_multi_cleanup(multi_);
    for (Watch& watch : watches_) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlMulti::trackSockets(CURL* easy) {
    // The closing callback and its data go with each connection and are
    // called as long as the multi lives (its cleanup closes the kept ones).
    return curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &CurlMulti::onSocketOpened) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlMulti::onCloseSocket) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this) == CURLE_OK;
}

int CurlMulti::onSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        static_cast<CurlMulti*>(self)->connections_.insert(socket, false);
    }
    return CURL_SOCKOPT_OK;
}

int CurlMulti::onCloseSocket(void* self, curl_socket_t socket) {
    static_cast<CurlMulti*>(self)->connections_.remove(socket);
    return close(socket);
}

bool CurlMulti::connectionIsClean(const char* peer_ip, int peer_port, const char* local_ip, int local_port) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        QByteArray address;
        int port = 0;
        if (!EndOf(it.key(), false, &address, &port) || port != local_port || address != local_ip ||
            !EndOf(it.key(), true, &address, &port) || port != peer_port || address != peer_ip) {
            continue;
        }
        const bool used = std::exchange(it.value(), true);
        return !used || !HasInput(it.key());
    }
    return true;  // not one of the multi's sockets: nothing to look at
}

bool CurlMulti::add(CURL* easy) {
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        return false;
    }
    transfers_ += 1;
    return true;
}

void CurlMulti::remove(CURL* easy) {
    if (curl_multi_remove_handle(multi_, easy) == CURLM_OK) {
        transfers_ -= 1;
    }
    deleteWhenIdle();
}

bool CurlMulti::takePlace(CurlGetReply* reply, const QUrl& url) {
    const QString host = RedirectRule::Origin(url);
    if (places_.value(host) >= kMaxConnectionsPerHost || waiting_.contains(host)) {
        waiting_[host].append(reply);
        return false;
    }
    givePlace(reply, host);
    return true;
}

void CurlMulti::givePlace(CurlGetReply* reply, const QString& host) {
    places_[host] += 1;
    holders_.insert(reply, host);
}

void CurlMulti::leavePlace(CurlGetReply* reply) {
    const auto held = holders_.constFind(reply);
    if (held != holders_.constEnd()) {
        const QString host = held.value();
        holders_.erase(held);
        if (--places_[host] <= 0) {
            places_.remove(host);
        }
        QMetaObject::invokeMethod(this, [this, host] { startWaiting(host); }, Qt::QueuedConnection);
        return;
    }
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->removeAll(reply) > 0) {
            if (it->isEmpty()) {
                waiting_.erase(it);
            }
            break;
        }
    }
    deleteWhenIdle();
}

void CurlMulti::startWaiting(const QString& host) {
    while (places_.value(host) < kMaxConnectionsPerHost && waiting_.contains(host)) {
        QList<QPointer<CurlGetReply>>& waiting = waiting_[host];
        const QPointer<CurlGetReply> next = waiting.takeFirst();
        if (waiting.isEmpty()) {
            waiting_.remove(host);
        }
        if (next) {
            givePlace(next, host);
            next->launch();  // it may end at once, and leave its place again
        }
    }
    deleteWhenIdle();
}

void CurlMulti::retire() {
    retired_ = true;
    deleteWhenIdle();
}

void CurlMulti::deleteWhenIdle() {
    if (!retired_ || !idle() || !parent()) {
        return;
    }
    // Not from inside a reply's call: on the next turn, through the parent
    // (the client), if still idle then.
    QMetaObject::invokeMethod(
        parent(),
        [self = QPointer<CurlMulti>(this)] {
            if (self && self->idle()) {
                delete self.data();
            }
        },
        Qt::QueuedConnection);
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<CurlMulti*>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM*, long timeout_ms, void* self) {
    QTimer& timer = static_cast<CurlMulti*>(self)->timer_;
    if (timeout_ms < 0) {
        timer.stop();
    } else {
        // Never from inside libcurl: 0 runs on the next turn of the loop.
        timer.start(static_cast<int>(qMin<long>(timeout_ms, std::numeric_limits<int>::max())));
    }
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        unwatch(socket);
        return;
    }
    Watch& watch = watches_[socket];
    const bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    auto set = [this, socket](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool on, int events) {
        if (!on) {
            Retire(notifier);
            return;
        }
        if (!notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
        }
    };
    set(watch.read, QSocketNotifier::Read, read, CURL_CSELECT_IN);
    set(watch.write, QSocketNotifier::Write, write, CURL_CSELECT_OUT);
}

void CurlMulti::unwatch(curl_socket_t socket) {
    auto it = watches_.find(socket);
    if (it == watches_.end()) {
        return;
    }
    Retire(it->read);
    Retire(it->write);
    watches_.erase(it);
}

void CurlMulti::act(curl_socket_t socket, int events) {
    const QPointer<CurlMulti> self(this);
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    // Each ended transfer is told after libcurl has returned: its reply may
    // speak to its users now, who may end other transfers or start new ones.
    int left = 0;
    while (self) {
        CURLMsg* message = curl_multi_info_read(multi_, &left);
        if (!message) {
            break;
        }
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        CurlGetReply* reply = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &reply);
        if (reply) {
            reply->transferDone(result);
        }
    }
}

}  // namespace Kavu
