#pragma once
// A desktop secret service of the test's own: a private D-Bus session
// (dbus-daemon) with gnome-keyring-daemon on it, its login keyring unlocked
// with a test password, as a desktop session has them. The keyring asks for
// its unlock password through a stand-in of the desktop's prompter, served
// by a peer process (secret_service_peer, which also asks the keyring what
// the checks below need): every prompt is counted and cancelled, as a user
// who presses Cancel does. This process itself opens no D-Bus connection.
// A child process given Environment() talks to this service (the session bus
// a process uses is fixed at its first use, so the code under test runs in a
// child):
//
//     test::PrivateSecretService service;
//     QVERIFY(service.Start(env));                  // env: the children's environment
//     ... a child stores the tokens ...
//     QVERIFY(service.Lock());                      // as after a screen lock or a new session
//     ... a child reads: the keyring prompts, the prompt is cancelled ...
//     QCOMPARE(service.Prompts(), 1);
//     QVERIFY(service.HeldLocked("account", "account_access_token"));
//
// Stopped (both daemons ended) when it goes. UI thread.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace vynoa::test {

class PrivateSecretService {
public:
    PrivateSecretService();
    ~PrivateSecretService();

    // Starts both daemons with `env` (its HOME holds the keyring) and the
    // prompter; false (with a warning) when a daemon is missing or does not
    // come up.
    bool Start(const QProcessEnvironment& env);
    // `env` of Start with the private session bus's address.
    QProcessEnvironment Environment() const { return env_; }

    // Locks every collection of the keyring: the next read of a secret asks
    // for the unlock password.
    bool Lock();
    // Whether the keyring holds the secret of QtKeychain's `service` and
    // `key` (attributes "server" and "user") in a locked collection; asks
    // without unlocking anything.
    bool HeldLocked(const QString& service, const QString& key) const;
    // Unlock prompts the stand-in prompter has been asked to show (and has
    // cancelled) so far; -1 when the peer did not answer.
    int Prompts() const;

private:
    // One command line to the peer, and its one-line answer (empty when it
    // did not answer in time).
    QByteArray Ask(const QByteArray& command) const;
    QByteArray ReadAnswer() const;
    void Stop(QProcess& process);

    QProcessEnvironment env_;
    QString address_;
    QProcess bus_;
    QProcess keyring_;
    mutable QProcess peer_;
};

}  // namespace vynoa::test
