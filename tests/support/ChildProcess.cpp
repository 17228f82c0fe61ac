/*
 * Runs a program as a child process, waits for it and gathers its exit state and output in a
 * ChildResult. Callers usually take the environment from IsolatedEnvironment, pass it to RunChild
 * and then read the result through Lines or Describe. RunChild blocks until the child ends or is
 * killed.
 */
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>

namespace vynoa::test {

QStringList ChildResult::Lines(const QString& prefix) const {
    QStringList found;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            found << line.mid(prefix.size());
        }
    }
    return found;
}

QByteArray ChildResult::Describe() const {
    return QByteArray("started ") + (started ? "yes" : "no") + ", finished " + (finished ? "yes" : "no") +
           ", status " + (status == QProcess::NormalExit ? "normal" : "crash") + ", code " +
           QByteArray::number(exit_code) + "\n--- stdout\n" + out + "\n--- stderr\n" + err;
}

ChildResult RunChild(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                     int timeout_ms, const QString& working_dir) {
    ChildResult result;
    QProcess process;
    process.setProcessEnvironment(env);
    if (!working_dir.isEmpty()) {
        process.setWorkingDirectory(working_dir);
    }
    process.start(program, args);
    // The time-out applies to each wait separately, so a call can last longer than timeout_ms.
    result.started = process.waitForStarted(timeout_ms);
    if (result.started) {
        // Read while the child runs, because QProcess reports 0 once it has ended.
        result.pid = process.processId();
        result.finished = process.waitForFinished(timeout_ms);
        if (!result.finished) {
            process.kill();
            // This wait collects the killed child, so that its status and remaining output can be
            // read below. finished stays false, which tells a time-out from an exit.
            process.waitForFinished(timeout_ms);
        }
    }
    result.status = process.exitStatus();
    result.exit_code = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QProcessEnvironment IsolatedEnvironment(const QString& root) {
    if (root.isEmpty()) {
        // Folders relative to the working directory would leak between tests.
        qFatal("IsolatedEnvironment: no root folder (a temporary folder that could not be made?)");
    }
    // Starting from the caller's environment keeps variables such as PATH, without which the child
    // may not find its programs or libraries.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir dir(root);
    const auto folder = [&dir](const QString& name) {
        dir.mkpath(name);
        return dir.absoluteFilePath(name);
    };
    env.insert(QStringLiteral("HOME"), folder(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder(QStringLiteral("home/.cache")));
    const QString runtime = folder(QStringLiteral("runtime"));
    // The XDG rules ask for a runtime folder that only its owner can enter, and mkpath alone may
    // leave it open to others.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), folder(QStringLiteral("tmp")));
    return env;
}

}  // namespace vynoa::test
