/*
 * Starts Xvfb or weston as a child process, waits until its socket appears in the file system, and
 * then runs the test program again with an environment that points Qt at that server. Start() must
 * succeed before RunThisProgram(), because it sets the display name the child is given. A failed
 * start leaves the server's own output in the error text, and the destructor stops whatever still
 * runs.
 */
#include "view/support/DisplayServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace vynoa::test {

namespace {

constexpr char kChildVariable[] = "VYNOA_TEST_DISPLAY_SERVER";
constexpr int kStartMs = 20000;
constexpr int kStopMs = 5000;
constexpr int kPollMs = 20;
// The X displays tried, from a number that differs between processes.
constexpr int kFirstDisplay = 140;
constexpr int kDisplaySpread = 200;
constexpr int kDisplayTries = 20;

}  // namespace

DisplayServer::DisplayServer(Kind kind) : kind_(kind) {
    // Error output is merged into standard output, so the readAll() calls after a failed start
    // also return what the server wrote to stderr.
    server_.setProcessChannelMode(QProcess::MergedChannels);
}

DisplayServer::~DisplayServer() {
    // The server gets five seconds to end by itself and is killed after that. This runs before the
    // members are destroyed, so the runtime folder is still there while the server shuts down.
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(kStopMs)) {
            server_.kill();
            server_.waitForFinished(kStopMs);
        }
    }
}

bool DisplayServer::InChild() {
    // Only the variable's presence counts; its value is not read.
    return qEnvironmentVariableIsSet(kChildVariable);
}

QString DisplayServer::Program() const {
    return kind_ == kX11 ? QStringLiteral("Xvfb") : QStringLiteral("weston");
}

bool DisplayServer::Installed() const {
    if (QStandardPaths::findExecutable(Program()).isEmpty()) {
        return false;
    }
    // X11 needs the server program alone, but for Wayland the client side can be missing as well,
    // so one of Qt's library paths must hold the platform plugin.
    if (kind_ == kWayland) {
        // Qt's Wayland platform too.
        for (const QString& dir : QCoreApplication::libraryPaths()) {
            if (QFileInfo::exists(dir + QStringLiteral("/platforms/libqwayland-generic.so"))) {
                return true;
            }
        }
        return false;
    }
    return true;
}

bool DisplayServer::Start() {
    if (!runtime_.isValid()) {
        error_ = QStringLiteral("no runtime folder");
        return false;
    }
    return kind_ == kX11 ? StartX11() : StartWayland();
}

bool DisplayServer::WaitForSocket(const QString& socket) {
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(socket)) {
            return true;
        }
        // waitForFinished() doubles as the pause between two looks at the socket: it returns false
        // after 20 ms while the server runs, and true as soon as it exits, so a server that dies
        // early does not cost the whole 20 seconds.
        if (server_.state() == QProcess::NotRunning || server_.waitForFinished(kPollMs)) {
            return false;
        }
    }
    return false;
}

bool DisplayServer::StartX11() {
    // Process 4321 gives 4321 % 200 = 121, so it starts at display 261 and tries up to 280.
    // Parallel test processes thus mostly begin at different numbers.
    const int first = kFirstDisplay + static_cast<int>(QCoreApplication::applicationPid() % kDisplaySpread);
    for (int n = first; n < first + kDisplayTries; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        // A socket or lock file means the number is taken. Without this check WaitForSocket()
        // could find another server's socket and take it for ours.
        if (QFileInfo::exists(socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            continue;
        }
        server_.start(Program(), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (server_.waitForStarted(kStartMs) && WaitForSocket(socket)) {
            display_ = QStringLiteral(":%1").arg(n);
            return true;
        }
        // The output of each failed try is added up for the final message. The process must have
        // ended before the next round, as a QProcess cannot be started while it runs.
        error_ += QString::fromLocal8Bit(server_.readAll());
        server_.kill();
        server_.waitForFinished(kStopMs);
    }
    error_ = QStringLiteral("Xvfb did not start: ") + error_;
    return false;
}

bool DisplayServer::StartWayland() {
    const QString name = QStringLiteral("vynoa-test-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Weston creates its socket in XDG_RUNTIME_DIR, which is why the wait below looks for the name
    // inside the runtime folder.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    server_.setProcessEnvironment(env);
    server_.start(Program(), {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + name,
                              QStringLiteral("--idle-time=0"), QStringLiteral("--no-config"),
                              QStringLiteral("--width=1600"), QStringLiteral("--height=1000")});
    if (server_.waitForStarted(kStartMs) && WaitForSocket(runtime_.filePath(name))) {
        display_ = name;
        return true;
    }
    error_ = QStringLiteral("weston did not start: ") + QString::fromLocal8Bit(server_.readAll());
    return false;
}

ChildResult DisplayServer::RunThisProgram(const QStringList& args, int timeout_ms) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    if (kind_ == kX11) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display_);
        // The other platform's variable is removed in both branches, so the child does not inherit
        // the desktop's own display beside the test's.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), display_);
        env.remove(QStringLiteral("DISPLAY"));
        // No title bars of Qt's own: they would load the EGL driver (see the
        // header).
        env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    }
    return RunChild(QCoreApplication::applicationFilePath(), args, env, timeout_ms);
}

}  // namespace vynoa::test
