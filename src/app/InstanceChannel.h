#pragma once
// How a second launch hands its project path to the running program. On
// Linux a second launch is how a path is handed over: a double-click on a
// project file (the desktop association) starts the program with the path.
// The running program listens on a local socket beside its instance lock, in
// the user's runtime folder, that only its owner may connect to; the second
// launch, refused the lock, sends one line (HandOverRequest) and waits a
// bounded time for the acknowledgement, then ends.
//
//     channel_ = new InstanceChannel(this);          // the lock is held
//     connect(channel_, &InstanceChannel::SnHandedOver, this, ...);
//     channel_->Listen(InstanceChannel::SocketPathBeside(lock_path), &error);
//
//     InstanceChannel::HandOver(socket_path, "/home/u/歌.vynp3",   // a second launch
//                               InstanceChannel::kHandOverWaitMs, &error);
//
// The running side is bounded: at most kMaxClients connections at once (more
// are closed at once), each must send its whole line (at most
// HandOverRequest::kMaxLineBytes) within the read time-out or is dropped,
// with a log line. UI thread (the listening side); HandOver blocks and runs
// before any event loop.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace vynoa {

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // The socket's name, beside the lock file.
    static const QString kSocketName;  // "vynoa.socket"
    // How long a connection may take to send its line.
    static constexpr int kReadTimeoutMs = 2000;
    // Connections served at once.
    static constexpr int kMaxClients = 4;
    // How long a second launch waits for the running program's answer
    // (connecting included: the running program may still be starting).
    static constexpr int kHandOverWaitMs = 5000;

    // kSocketName in the folder of `lock_path`.
    static QString SocketPathBeside(const QString& lock_path);

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Only while this process holds the instance lock: removes a socket a
    // killed program left at `socket_path` (no running program owns it,
    // since none holds the lock) and listens there, owner-only. False (with
    // the reason in `error`) when it cannot listen.
    bool Listen(const QString& socket_path, QString* error = nullptr);
    // Stops listening and removes the socket (the program is ending);
    // connections being read are dropped.
    void Close();
    bool IsListening() const;

    // Tests shorten the read time-out.
    void SetReadTimeoutMs(int msec) { read_timeout_ms_ = msec; }

    // The second launch's side: sends `path` (absolute; empty: only raise
    // the running program's window) to the program listening at
    // `socket_path` and waits for its acknowledgement, all within `wait_ms`.
    // False (with the reason in `error`) when no program took it.
    static bool HandOver(const QString& socket_path, const QString& path, int wait_ms, QString* error = nullptr);

signals:
    // A second launch handed over `path` (empty: raise the window only).
    // Emitted on a later turn of the event loop, after the launch has been
    // answered.
    void SnHandedOver(QString path);

private:
    void AcceptConnections();
    void Serve(QLocalSocket* client);
    void Drop(QLocalSocket* client, const QString& why);

    QLocalServer* server_;
    int clients_ = 0;
    int read_timeout_ms_ = kReadTimeoutMs;
};

}  // namespace vynoa
