/*
 * Drives a child process through its standard streams. What the child prints arrives through Qt
 * signals, is cut into whole lines and piles up in one list; starting, sending commands and
 * waiting all read their results from that list. Lines are not taken out of it, so a wait counts
 * earlier lines as well as new ones.
 */
#include "fakes/process/FakeProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

namespace vynoa::test {

FakeProcess::FakeProcess() {
    // The fake's complaints go to the test's own error output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &FakeProcess::ReadOutput);
}

FakeProcess::~FakeProcess() {
    Stop();
}

QString FakeProcess::BinDir() {
    return QStringLiteral(VYNOA_FAKES_BIN_DIR);
}

bool FakeProcess::Start(const QString& program, const QStringList& args, int timeout_ms) {
    const QString path = QDir(BinDir()).filePath(program);
    process_.start(path, args);
    if (!process_.waitForStarted(timeout_ms)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(path, process_.errorString());
        return false;
    }
    if (!WaitForLines("listening ", 1, timeout_ms)) {
        error_ = QStringLiteral("%1 announced no port").arg(program);
        return false;
    }
    const QByteArray address = Lines("listening ").constFirst();
    port_ = static_cast<quint16>(address.mid(address.lastIndexOf(':') + 1).toUInt());
    if (port_ == 0) {
        error_ = QStringLiteral("%1 announced \"%2\"").arg(program, QString::fromUtf8(address));
        return false;
    }
    return true;
}

bool FakeProcess::Command(const QByteArray& line, int timeout_ms) {
    const QByteArray ack = line.simplified();
    const auto acknowledged = [&] { return Lines("ok ").count(ack); };
    // The same command may have been acknowledged before: if "ok delay 0" was already printed
    // once, only a count of two proves that this one was applied.
    const qsizetype before = acknowledged();
    process_.write(line + '\n');
    return QTest::qWaitFor([&] { return acknowledged() > before; }, timeout_ms);
}

QList<QByteArray> FakeProcess::Lines(const QByteArray& prefix) const {
    QList<QByteArray> found;
    for (const QByteArray& line : lines_) {
        if (line.startsWith(prefix)) {
            found << line.mid(prefix.size());
        }
    }
    return found;
}

bool FakeProcess::WaitForLines(const QByteArray& prefix, int count, int timeout_ms) {
    // An exit ends the wait early, so the count is checked again afterwards: a child that printed
    // enough before it ended still passes.
    return QTest::qWaitFor([&] { return Lines(prefix).size() >= count || process_.state() == QProcess::NotRunning; },
                           timeout_ms) &&
           Lines(prefix).size() >= count;
}

void FakeProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

void FakeProcess::ReadOutput() {
    partial_ += process_.readAllStandardOutput();
    qsizetype newline;
    while ((newline = partial_.indexOf('\n')) >= 0) {
        // Text after the last newline stays in partial_ until the rest of its line arrives.
        lines_ << partial_.left(newline);
        partial_.remove(0, newline + 1);
    }
}

}  // namespace vynoa::test
