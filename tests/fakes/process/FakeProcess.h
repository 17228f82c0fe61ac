#pragma once
// Runs one of the loopback fakes (build/bin/fake_...) as a child process for
// a test: starts it, waits for its "listening 127.0.0.1:<port>" line, keeps
// every line it prints, sends it commands on its standard input and stops
// it (closing its input ends a fake; a fake that does not end is killed).
//
//     test::FakeProcess fake;
//     QVERIFY2(fake.Start("fake_report_service", {}), qPrintable(fake.Error()));
//     fake.Command("status 500");
//     ... talk to 127.0.0.1:fake.Port() ...
//     QVERIFY(fake.WaitForLines("request ", 1));
//
// Waiting runs the calling thread's event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vynoa::test {

class FakeProcess : public QObject {
    Q_OBJECT
public:
    FakeProcess();
    ~FakeProcess() override;

    // The folder the fakes are built into.
    static QString BinDir();

    // Starts build/bin/<program> with `args` and waits for its port; false
    // (with Error() set) when it does not start or announce one in time.
    bool Start(const QString& program, const QStringList& args, int timeout_ms = 30000);
    quint16 Port() const { return port_; }
    QString Error() const { return error_; }

    // Sends one command line and waits for the fake's "ok <command>".
    bool Command(const QByteArray& line, int timeout_ms = 30000);

    // The lines printed so far that start with `prefix`, without it.
    QList<QByteArray> Lines(const QByteArray& prefix) const;
    // Waits until at least `count` such lines were printed.
    bool WaitForLines(const QByteArray& prefix, int count, int timeout_ms = 30000);

    // Ends the fake; also done by the destructor.
    void Stop();

private:
    void ReadOutput();

    QProcess process_;
    QByteArray partial_;
    QList<QByteArray> lines_;
    quint16 port_ = 0;
    QString error_;
};

}  // namespace vynoa::test
