#pragma once
// Starts fake_synthesis_server with QProcess on a free 127.0.0.1 port, talks
// to its control service and stops it by PID. Several may run at once.
//
//     vynoa::test::FakeSynthesisServer fake;
//     QVERIFY2(fake.Start(), qPrintable(fake.Error()));
//     fake.Script("FetchWave", 1, grpc::StatusCode::UNAVAILABLE, "down");
//     ... point rendering at fake.Endpoint() ...
//     QCOMPARE(fake.Calls("FetchWave"), 2);

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>

#include <memory>

#include "fake_synthesis_control.grpc.pb.h"

namespace vynoa::test {

class FakeSynthesisServer {
public:
    FakeSynthesisServer();
    ~FakeSynthesisServer();
    FakeSynthesisServer(const FakeSynthesisServer&) = delete;
    FakeSynthesisServer& operator=(const FakeSynthesisServer&) = delete;

    // The built server program.
    static QString ProgramPath();

    // Starts the server and waits (up to 30 s) for its "listening" line.
    bool Start();
    // Ends the server (SIGTERM to its PID, then SIGKILL) and waits for it.
    void Stop();
    bool IsRunning() const;
    QString Error() const { return error_; }
    int Port() const { return port_; }
    qint64 Pid() const;
    // "127.0.0.1:<port>"
    QString Endpoint() const;

    // Control: how call `call_number` (1 = first; 0 = every unscripted call)
    // of `method` answers. False when the control call failed.
    bool Script(const QString& method, int call_number, int status_code, const QString& message = QString(),
                int delay_ms = 0, vynoa::fake::Malformed malformed = vynoa::fake::MALFORMED_NONE);
    bool Delay(const QString& method, int delay_ms) { return Script(method, 0, 0, QString(), delay_ms); }
    // Call `call_number` of `method` waits, once it has arrived, until
    // Release names it (or its caller cancels it); then answers as usual.
    bool Hold(const QString& method, int call_number);
    bool Release(const QString& method, int call_number);
    bool Reset();
    // What the fake saw (empty reply when the control call failed).
    vynoa::fake::StatsReply Stats();
    int Calls(const QString& method);
    int MaxInFlight();
    // The metadata of the method's last call, by key.
    QMap<QString, QString> LastMetadata(const QString& method);
    QByteArray LastRequest(const QString& method);
    // The first note's frame of each call of the method, in order of arrival.
    QList<float> FirstNoteFrames(const QString& method);

private:
    bool SendScript(const vynoa::fake::ScriptRequest& request);
    vynoa::fake::MethodRecord Record(const QString& method);

    QProcess process_;
    QString error_;
    int port_ = 0;
    std::unique_ptr<vynoa::fake::FakeSynthesisControl::Stub> control_;
};

}  // namespace vynoa::test
