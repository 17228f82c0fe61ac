#pragma once
// A display server of a test's own, to run the test program again on a
// platform a desktop gives it: a virtual X server (Xvfb, platform "xcb") or
// a headless Wayland compositor (weston's headless backend, platform
// "wayland"), each in a runtime folder of its own, stopped when the object
// goes. A test skips when the server is not installed:
//
//     test::DisplayServer server(test::DisplayServer::kWayland);
//     if (!server.Installed()) QSKIP("weston is not installed");
//     QVERIFY2(server.Start(), qPrintable(server.Error()));
//     const test::ChildResult run = server.RunThisProgram({"closeAroundASave"}, 240000);
//     QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
//
// The program run there sees InChild() true (so it does not start servers
// of its own). Under Wayland its windows have no title bars of Qt's own: Qt
// would load the EGL driver for them, and the software driver's start-up
// allocation, unloaded with the driver at the end, is reported by the leak
// checker without a module to suppress it by. A close comes through Qt's
// window system interface there, not through a title bar. UI thread.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/ChildProcess.h"

namespace vynoa::test {

class DisplayServer {
public:
    enum Kind { kX11, kWayland };

    explicit DisplayServer(Kind kind);
    ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // The program runs under a server a test started.
    static bool InChild();

    // "Xvfb" or "weston".
    QString Program() const;
    bool Installed() const;
    // Started and accepting clients; false with Error() otherwise.
    bool Start();
    QString Error() const { return error_; }
    // The test program itself with `args` on this server's platform, to its
    // end (killed after `timeout_ms`).
    ChildResult RunThisProgram(const QStringList& args, int timeout_ms) const;

private:
    bool StartX11();
    bool StartWayland();
    // Waits until `socket` exists while the server runs.
    bool WaitForSocket(const QString& socket);

    Kind kind_;
    QTemporaryDir runtime_;
    QProcess server_;
    QString display_;
    QString error_;
};

}  // namespace vynoa::test
