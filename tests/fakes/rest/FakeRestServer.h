#pragma once
// Test side of fake_rest_server: starts it with QProcess on a free port,
// scripts its answers and reads the requests it got through its "/__fake/"
// control paths (blocking calls, from the test's thread), and stops it by
// its process id. Several may run at once.
//
//     FakeRestServer server;
//     QVERIFY(server.Start());
//     server.Script({{"path", "/version/update"}, {"status", 500}});
//     ... requests to server.BaseUrl() ...
//     const QJsonArray sent = server.Requests("/version/update");

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>

#include "FakeFileContent.h"

namespace vynoa::fake {

class FakeRestServer {
public:
    struct Options {
        QString tls_cert;       // with tls_key: HTTPS
        QString tls_key;
        QString open_api_key;   // PEM: open-API signatures are checked
    };

    FakeRestServer();
    explicit FakeRestServer(Options options);
    ~FakeRestServer();
    FakeRestServer(const FakeRestServer&) = delete;
    FakeRestServer& operator=(const FakeRestServer&) = delete;

    // Starts the process and waits for its "listening" line.
    bool Start(int timeout_ms = 30000);
    // SIGTERM to the process id, then waits (SIGKILL after 5 s).
    void Stop();

    bool IsRunning() const;
    qint64 Pid() const;
    quint16 Port() const { return port_; }
    // "http://127.0.0.1:<port>" (https with TLS).
    QString BaseUrl() const;

    // POST /__fake/script: a scripted answer for a path (see
    // tests/fakes/README.md for the members).
    bool Script(const QJsonObject& script);
    // The statuses of the next QR-result answers (the last one repeats).
    bool ScriptQr(const QList<int>& statuses);
    // Every request so far (optionally only those to `path`), oldest first:
    // {method, path, target, query, headers{lower-case name: value}, body, body_base64,
    // connection (the client's port: requests on one connection share it)}.
    QJsonArray Requests(const QString& path = QString());
    // Every file body so far (optionally only those to `path`), oldest
    // first: {target, path, offset, length, sent, state}; state "waiting"
    // (not begun), "running", "complete", or "closed" (the connection ended
    // first, e.g. the client aborted).
    QJsonArray Transfers(const QString& path = QString());
    bool Reset();

    // The test CA made at build time (tests/fakes/tls) and the loopback
    // server certificate it signed, with its key.
    static QString TestCaFile();
    static QString TestCertFile();
    static QString TestKeyFile();

private:
    // One control request on a connection of its own; the body of the answer
    // (status 200) or nothing.
    bool Control(const QByteArray& method, const QByteArray& path, const QByteArray& body, QByteArray* answer);
    // A control path's JSON array, optionally only the entries whose "path" is `path`.
    QJsonArray ControlList(const QByteArray& control_path, const QString& path);

    Options options_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

}  // namespace vynoa::fake
