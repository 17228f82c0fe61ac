#pragma once
// What the tests that run the whole program in a child process of their own
// binary share. The child says its steps on standard output ("step ..."
// lines, flushed at once, read by the parent as they come), waits for a
// state by polling on the event loop and finds the editor window; the parent
// stores, in the child's profile, a user who logged in before:
//
//     test::StoreLoggedInUser(env);                      // the parent
//     (or test::ProgramEnvironment(dir.path(), rest.BaseUrl()) for all of it)
//     ...
//     test::WhenReady([] { return test::FindEditorWindow() != nullptr; },
//                     [] { test::SayStep("editor open"); });   // the child
//
// StepChild runs such a child of the test's own binary step by step: the
// parent waits for a step line, acts (a signal, a file checked), then waits
// for the end.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "common/Constants.h"
#include "models/crypto/CryptoUtils.h"
#include "support/ChildProcess.h"
#include "view/create/CreateMainWindow.h"

namespace vynoa::test {

inline void SayStep(const QString& line) {
    std::fprintf(stdout, "step %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Polls `ready` every 50 ms on the event loop, then runs `then` once.
inline void WhenReady(std::function<bool()> ready, std::function<void()> then) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), then = std::move(then)] {
        if (ready()) {
            poll->deleteLater();
            then();
        }
    });
    poll->start(50);
}

inline CreateMainWindow* FindEditorWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<CreateMainWindow*>(widget)) {
            return editor;
        }
    }
    return nullptr;
}

// The shown top-level window of that class (its meta-object's name, such as
// "vynoa::OpSelDialog"), or null.
inline QWidget* FindShownWindow(const char* class_name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits(class_name) && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// A user who logged in before (the tokens in the settings file: no secret
// service in a test's profile) and silenced the creation notice; usage
// events go to this machine, where nothing listens. `env` is the child's
// (its XDG_DATA_HOME names the data folder).
inline void StoreLoggedInUser(const QProcessEnvironment& env) {
    QSettings settings(env.value(QStringLiteral("XDG_DATA_HOME")) +
                           QStringLiteral("/Kestrine/Vynoa3/Config/setting.ini"),
                       QSettings::IniFormat);
    settings.setValue("account/account_access_token", CryptoUtils::EncryptString("access", AES_KEY));
    settings.setValue("account/account_refresh_token", CryptoUtils::EncryptString("refresh", AES_KEY));
    settings.setValue("account/account_user_phone_num", "13800000000");
    settings.setValue("account/account_is_have_show_create_agreement1", true);
    settings.setValue("app_setting/app_setting_report_dsn",
                      QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/9"));
}

// The environment of a child that runs the whole program with its profile
// below `root`: folders of its own (IsolatedEnvironment), no desktop tools on
// its path (the cache updaters, started detached, would still write in the
// profile when it is removed), the REST stand-in at `rest_base_url` and a
// user who logged in before.
inline QProcessEnvironment ProgramEnvironment(const QString& root, const QString& rest_base_url) {
    QProcessEnvironment env = IsolatedEnvironment(root);
    QDir(root).mkpath(QStringLiteral("bin"));
    env.insert(QStringLiteral("PATH"), QDir(root).filePath(QStringLiteral("bin")));
    env.insert(QStringLiteral("VYNOA_SERVER_BASE_URL"), rest_base_url);
    env.insert(QStringLiteral("VYNOA_MUSIC_API_BASE_URL"), rest_base_url);
    StoreLoggedInUser(env);
    return env;
}

// A child of the test's own binary, run step by step. Every wait is bounded
// by `timeout_ms`.
class StepChild {
public:
    explicit StepChild(int timeout_ms) : timeout_ms_(timeout_ms) {}
    StepChild(const StepChild&) = delete;
    StepChild& operator=(const StepChild&) = delete;
    ~StepChild() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(timeout_ms_);
        }
    }

    // `args`: the scenario and its arguments.
    bool Start(const QProcessEnvironment& env, const QStringList& args) {
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(), args);
        return process_.waitForStarted(timeout_ms_);
    }

    // The rest of the first step line that starts with `prefix`; null when
    // none came before the time-out or the end.
    QString WaitFor(const QString& prefix) {
        QElapsedTimer since;
        since.start();
        for (;;) {
            out_ += process_.readAllStandardOutput();
            ChildResult seen;
            seen.started = true;
            seen.out = out_;
            const QStringList found = seen.Lines(QStringLiteral("step ") + prefix);
            if (!found.isEmpty()) {
                return found.first();
            }
            if (process_.state() != QProcess::Running || since.elapsed() > timeout_ms_) {
                return QString();
            }
            process_.waitForReadyRead(50);
        }
    }

    qint64 ProcessId() const { return process_.processId(); }
    void Signal(int signal_number) { ::kill(static_cast<pid_t>(process_.processId()), signal_number); }
    // Writes `line` and a line end to the child's standard input.
    bool Send(const QByteArray& line) {
        process_.write(line + '\n');
        return process_.waitForBytesWritten(timeout_ms_);
    }

    // Waits for the end: its status and code, with what it wrote.
    ChildResult Finish() {
        ChildResult result;
        result.started = true;
        result.pid = process_.processId();
        result.finished = process_.waitForFinished(timeout_ms_);
        result.status = process_.exitStatus();
        result.exit_code = process_.exitCode();
        result.out = out_ + process_.readAllStandardOutput();
        result.err = err_ + process_.readAllStandardError();
        return result;
    }

    // What it wrote so far (kept: Finish still has all of it).
    QByteArray Describe() {
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
        return "--- the run's stdout\n" + out_ + "\n--- its stderr\n" + err_;
    }

private:
    int timeout_ms_;
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// A program a test starts and kills (Xvfb, dbus-daemon, weston): the first
// line it prints is read (Xvfb's display number with -displayfd 1, the bus'
// address with --print-address=1).
class HelperProgram {
public:
    explicit HelperProgram(int timeout_ms) : timeout_ms_(timeout_ms) {}
    HelperProgram(const HelperProgram&) = delete;
    HelperProgram& operator=(const HelperProgram&) = delete;
    ~HelperProgram() { Kill(); }

    // False when the program is not installed or printed no line.
    bool Start(const QString& name, const QStringList& args, QString* first_line) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) {
            return false;
        }
        EndsWithThisProcess();
        process_.start(program, args);
        if (!process_.waitForStarted(timeout_ms_)) {
            return false;
        }
        QElapsedTimer since;
        since.start();
        while (!process_.canReadLine() && since.elapsed() < timeout_ms_ && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(100);
        }
        *first_line = QString::fromUtf8(process_.readLine()).trimmed();
        return !first_line->isEmpty();
    }

    // Starts it with `env` and waits until `ready` says it is (a program that
    // prints nothing: its socket is there). False when it is not installed,
    // ended, or was not ready within the time-out.
    bool StartUntil(const QString& name, const QStringList& args, const QProcessEnvironment& env,
                    const std::function<bool()>& ready) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) {
            return false;
        }
        process_.setProcessEnvironment(env);
        EndsWithThisProcess();
        process_.start(program, args);
        if (!process_.waitForStarted(timeout_ms_)) {
            return false;
        }
        QElapsedTimer since;
        since.start();
        while (!ready()) {
            if (process_.state() != QProcess::Running || since.elapsed() > timeout_ms_) {
                return false;
            }
            process_.waitForFinished(50);
        }
        return true;
    }

    // Killed (SIGKILL, as a crashing server goes) and waited for.
    void Kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(timeout_ms_);
        }
    }

private:
    // Killed when the test's process ends whatever way (a fatal error skips
    // the destructor): no server is left behind.
    void EndsWithThisProcess() {
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

    int timeout_ms_;
    QProcess process_;
};

// A private X server: Xvfb on a free display number (tools/install-deps.sh
// installs it). The display's name (":<n>") in `display`.
inline bool StartXServer(HelperProgram* server, QString* display) {
    QString number;
    if (!server->Start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24")},
                       &number)) {
        return false;
    }
    *display = QStringLiteral(":") + number;
    return true;
}

// A private Wayland compositor: weston without a screen (headless; tools/
// install-deps.sh installs it), its socket in `runtime_dir` (the client's
// XDG_RUNTIME_DIR). The socket's name in `socket`.
inline bool StartWayland(HelperProgram* compositor, const QString& runtime_dir, QString* socket) {
    *socket = QStringLiteral("wayland-test");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
    const QString path = QDir(runtime_dir).filePath(*socket);
    return compositor->StartUntil(QStringLiteral("weston"),
                                  {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + *socket,
                                   QStringLiteral("--width=1280"), QStringLiteral("--height=800"),
                                   QStringLiteral("--idle-time=0")},
                                  env, [path] { return QFileInfo::exists(path); });
}

}  // namespace vynoa::test
