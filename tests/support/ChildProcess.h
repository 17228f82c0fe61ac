#pragma once
// Runs a program (often the test program itself, in a scenario mode) as a
// child process with an environment of its own, and keeps what it printed.
// For code that may run once per process (an application object, process
// singletons, a fatal message):
//
//     const QProcessEnvironment env = test::IsolatedEnvironment(dir.path());
//     const test::ChildResult run = test::RunChild(QCoreApplication::applicationFilePath(),
//                                                  {"--scenario", "quit"}, env);
//     QVERIFY2(run.finished, run.err.constData());
//     QCOMPARE(run.Lines("step "), expected);

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vynoa::test {

struct ChildResult {
    bool started = false;
    bool finished = false;  // ended on its own within the time-out
    qint64 pid = 0;         // the process's id, while it ran
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exit_code = -1;
    QByteArray out;
    QByteArray err;

    bool EndedNormallyWith(int code) const { return finished && status == QProcess::NormalExit && exit_code == code; }
    // The standard-output lines that start with `prefix`, without it.
    QStringList Lines(const QString& prefix) const;
    // What went wrong, for a failed check: status, code and both outputs.
    QByteArray Describe() const;
};

// Runs `program` to its end (killed after `timeout_ms`), in `working_dir`
// when one is given (else in the caller's).
ChildResult RunChild(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                     int timeout_ms = 120000, const QString& working_dir = QString());

// The calling environment with HOME, the XDG data, config, cache and
// runtime folders and TMPDIR moved below `root` (created), so that a child
// finds no settings, data or lock file of anybody else.
QProcessEnvironment IsolatedEnvironment(const QString& root);

}  // namespace vynoa::test
