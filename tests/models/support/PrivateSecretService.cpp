/*
 * Runs three child processes: a private session bus, a peer that poses as the desktop's prompter,
 * and the keyring. Start brings them up in that order, because the bus prints the address the
 * other two need and the keyring is given the prompter's name. Later questions go to the peer as
 * one line on its standard input, and the reply is one line of its output. The destructor ends the
 * bus last, as the others are its clients.
 */
#include "models/support/PrivateSecretService.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTest>

namespace vynoa::test {
namespace {

constexpr char kPrompterName[] = "org.vynoa.test.Prompter";
constexpr char kKeyringPassword[] = "test-keyring-password";
constexpr int kStartWaitMs = 15000;
// A question to the peer: its own D-Bus calls wait at most 10 s each, and
// `ready` waits up to 15 s for the keyring.
constexpr int kAnswerWaitMs = 40000;

}  // namespace

PrivateSecretService::PrivateSecretService() = default;

PrivateSecretService::~PrivateSecretService() {
    // The peer ends when its input closes.
    if (peer_.state() != QProcess::NotRunning) {
        peer_.closeWriteChannel();
        if (!peer_.waitForFinished(kStartWaitMs)) {
            peer_.kill();
            peer_.waitForFinished(kStartWaitMs);
        }
    }
    Stop(keyring_);
    Stop(bus_);
}

bool PrivateSecretService::Start(const QProcessEnvironment& env) {
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (bus.isEmpty() || keyring.isEmpty()) {
        qWarning("dbus-daemon or gnome-keyring-daemon missing (tools/install-deps.sh installs them)");
        return false;
    }
    env_ = env;
    bus_.setProcessEnvironment(env_);
    bus_.start(bus, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--print-address=1")});
    // qWaitFor runs the event loop, which lets QProcess take in the bus's output while this waits
    // for a full line.
    if (!bus_.waitForStarted() || !QTest::qWaitFor([this] { return bus_.canReadLine(); }, kStartWaitMs)) {
        qWarning("the private session bus did not start");
        return false;
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);

    peer_.setProcessEnvironment(env_);
    peer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer_.start(QStringLiteral(VYNOA_SECRET_SERVICE_PEER), {address_});
    // The peer prints this greeting unasked. It has to be read here, or the first Ask would take
    // it for its own answer.
    if (!peer_.waitForStarted() || ReadAnswer() != "prompter 1") {
        qWarning("the stand-in prompter did not take its name");
        return false;
    }
    // A copy, so that the prompter variable reaches the keyring but not the children given
    // Environment().
    QProcessEnvironment keyring_env = env_;
    // The keyring's own hook for a prompter other than the desktop's.
    keyring_env.insert(QStringLiteral("GNOME_KEYRING_TEST_PROMPTER"), QLatin1String(kPrompterName));
    keyring_.setProcessEnvironment(keyring_env);
    keyring_.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                             QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted()) {
        qWarning("gnome-keyring-daemon did not start");
        return false;
    }
    // The password goes out now: nothing here runs an event loop that
    // would write it later.
    keyring_.write(kKeyringPassword);
    keyring_.closeWriteChannel();
    // waitForBytesWritten also returns false when nothing is left to write, so only bytes still
    // pending count as a failure.
    if (!keyring_.waitForBytesWritten(kStartWaitMs) && keyring_.bytesToWrite() > 0) {
        qWarning("gnome-keyring-daemon did not take its password");
        return false;
    }
    // Ready when the service's name has its owner on the bus.
    return Ask("ready") == "1";
}

bool PrivateSecretService::Lock() {
    return Ask("lock") == "1";
}

bool PrivateSecretService::HeldLocked(const QString& service, const QString& key) const {
    // Tabs separate the words and the peer accepts exactly three, so a tab inside either name
    // makes it answer "?", which reads as false here.
    return Ask("held\t" + service.toUtf8() + '\t' + key.toUtf8()) == "1";
}

int PrivateSecretService::Prompts() const {
    bool ok = false;
    const int prompts = Ask("prompts").toInt(&ok);
    // An empty answer does not parse as a number, which keeps "no answer" (-1) apart from "no
    // prompts" (0).
    return ok ? prompts : -1;
}

QByteArray PrivateSecretService::Ask(const QByteArray& command) const {
    if (peer_.state() != QProcess::Running) {
        return {};
    }
    peer_.write(command + '\n');
    return ReadAnswer();
}

QByteArray PrivateSecretService::ReadAnswer() const {
    // One deadline for the whole line: output may arrive in pieces, and each round waits only for
    // the time that is left.
    const QDeadlineTimer deadline(kAnswerWaitMs);
    while (!peer_.canReadLine()) {
        if (deadline.hasExpired() || !peer_.waitForReadyRead(int(deadline.remainingTime()))) {
            qWarning("the secret service peer did not answer");
            return {};
        }
    }
    return peer_.readLine().trimmed();
}

void PrivateSecretService::Stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(kStartWaitMs)) {
            process.kill();
            process.waitForFinished(kStartWaitMs);
        }
    }
}

}  // namespace vynoa::test
