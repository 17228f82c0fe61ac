#pragma once
// How a second launch hands its project path to the running program. On
// Linux a second launch is how a path is handed over: a double-click on a
// project file (the desktop association) starts the program with the path.
// The running program listens on a local socket beside its instance lock, in
// the user's runtime folder, that only its owner may connect to; the second
// launch, refused the lock, sends one line (HandOverRequest) and waits a
// bounded time for the acknowledgement, then ends.
//
// An open request is answered only once the program has passed its path on
// (AcknowledgeHandedOver), or a newer one has replaced it; a path that has
// to wait for that (a dialog is open) is first answered "queued" (TellQueued),
// and the launch that is still waiting when its time is up ends as one that
// handed over. One that is still waiting when the program's end begins
// (Close) is closed without an answer, as are requests that come then: the
// launch knows its path was not taken, and starts the program itself once
// the ending one has gone.
//
//     channel_ = new InstanceChannel(this);          // the lock is held
//     connect(channel_, &InstanceChannel::SnHandedOver, this, ...);
//     channel_->Listen(InstanceChannel::SocketPathBeside(lock_path), &error);
//
//     InstanceChannel::HandOver(socket_path, "/home/u/歌.vynp3",   // a second launch
//                               InstanceChannel::kHandOverWaitMs, &error);
//
// The running side is bounded: at most kMaxClients connections are read at
// once (a new one takes the place of the one read longest, which is
// dropped: silent connections cannot keep a launch out), each must send its
// whole line (at most HandOverRequest::kMaxLineBytes) within the read
// time-out or is dropped, with a log line; one taken request at most waits
// for its answer. UI thread (the listening side); HandOver blocks and runs
// before any event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vynoa {

class HandOverRequest;

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // The socket's name, beside the lock file.
    static const QString kSocketName;  // "vynoa.socket"
    // How long a connection may take to send its line.
    static constexpr int kReadTimeoutMs = 2000;
    // Connections read at once.
    static constexpr int kMaxClients = 4;
    // How long a second launch waits in all for the running program to
    // take its request (connecting included: the running program may still
    // be starting; the path may wait behind a dialog), or to end.
    static constexpr int kHandOverWaitMs = 60000;

    // How one attempt to hand over ended.
    enum class Attempt {
        kTaken,        // acknowledged
        kQueued,       // held: answered "queued", and not yet passed on
                       // when the wait ended
        kNotListening, // no program listens, or it closed the connection
                       // without an answer: starting or ending
        kFailed        // connected, but no acknowledgement within the wait,
                       // or something else than one; or a path that
                       // cannot be sent
    };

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
    // connections being read, and a request not yet answered, are closed
    // without an answer.
    void Close();
    // The open request handed over last has been passed on (or there is
    // none): its launch is answered.
    void AcknowledgeHandedOver();
    // The open request handed over last waits to be passed on (a dialog is
    // open): its launch is told, once; its answer follows when it is passed
    // on.
    void TellQueued();
    bool IsListening() const;

    // Tests shorten the read time-out.
    void SetReadTimeoutMs(int msec) { read_timeout_ms_ = msec; }

    // The second launch's side: sends `path` (absolute; empty: only raise
    // the running program's window) to the program listening at
    // `socket_path` and waits for its acknowledgement, all within `wait_ms`.
    // False (with the reason in `error`) when no program took it (a path
    // still queued when the wait ends was taken). Tries again while no
    // program listens.
    static bool HandOver(const QString& socket_path, const QString& path, int wait_ms, QString* error = nullptr);
    // The same with the path's own bytes (a name that is not valid in the
    // file system's encoding goes over as it is).
    static bool HandOver(const QString& socket_path, const QByteArray& native_path, int wait_ms,
                         QString* error = nullptr);
    // One attempt: connects once, sends, and waits at most `wait_ms` for
    // the acknowledgement; `on_queued` runs when the program answers that
    // the path is queued (the wait goes on). `error` says why an attempt
    // that was not kTaken ended so.
    static Attempt TryHandOver(const QString& socket_path, const QByteArray& native_path, int wait_ms,
                               QString* error = nullptr, const std::function<void()>& on_queued = {});

signals:
    // A second launch handed over `path` (empty: raise the window only;
    // `native_path`: the path's bytes, which `path` may not hold when they
    // are not valid in the file system's encoding). Emitted on a later turn
    // of the event loop; a raise has been answered then, an open request is
    // answered by AcknowledgeHandedOver.
    void SnHandedOver(QString path, QByteArray native_path);

private:
    void AcceptConnections();
    void Serve(QLocalSocket* client);
    void Take(QLocalSocket* client, const HandOverRequest& request);
    void Drop(QLocalSocket* client, const QString& why);
    static void Answer(QLocalSocket* client);

    QLocalServer* server_;
    // The connections being read, the one read longest first.
    QList<QPointer<QLocalSocket>> reading_;
    // The open request taken last and not yet answered.
    QPointer<QLocalSocket> unanswered_;
    // Its launch has been told that it is queued.
    bool told_queued_ = false;
    int read_timeout_ms_ = kReadTimeoutMs;
};

}  // namespace vynoa
