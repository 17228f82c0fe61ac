// The D-Bus side of PrivateSecretService, in a process of its own: the
// stand-in of the desktop's prompter, and the questions the tests ask the
// keyring. A test program that tears down D-Bus connections to buses that
// come and go (one per test) can crash inside QtDBus's own clean-up; here
// the connection lives as long as the process, which ends with _exit and
// tears nothing down.
//
//     secret_service_peer <bus address>
//
// Prints "prompter 1" (or 0) once the prompter has its name, then answers
// one line per command line read from standard input:
//
//     ready            -> "1" once the secret service owns its name (waits, bounded)
//     lock             -> "1" when every collection was locked
//     held <service> <key>   (tab-separated) -> "1" when a locked item holds it
//     prompts          -> the number of prompts asked for (and cancelled)
//
// Ends when standard input closes.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QMap>
#include <QSocketNotifier>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kConnectionName[] = "secret-service-peer";
constexpr char kPrompterName[] = "org.vynoa.test.Prompter";
constexpr char kPrompterPath[] = "/org/gnome/keyring/Prompter";
constexpr char kCallbackInterface[] = "org.gnome.keyring.internal.Prompter.Callback";
constexpr char kSecretsName[] = "org.freedesktop.secrets";
constexpr char kSecretsPath[] = "/org/freedesktop/secrets";
constexpr char kSecretsInterface[] = "org.freedesktop.Secret.Service";
constexpr int kReadyWaitMs = 15000;
constexpr int kCallWaitMs = 10000;

using Attributes = QMap<QString, QString>;

QDBusConnection Bus() {
    return QDBusConnection(QLatin1String(kConnectionName));
}

QDBusMessage SecretsCall(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kSecretsName), QLatin1String(kSecretsPath),
                                          QLatin1String(kSecretsInterface), QLatin1String(method));
}

void Answer(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

// The desktop's prompter as the keyring's prompts reach it (gcr's system
// prompter protocol): a caller begins prompting, is told the prompter is
// ready, asks for a prompt, gets its answer, and stops. Every prompt is
// answered "no" (cancelled). Each method's reply goes out before the call
// back that follows it, as the real prompter does: the caller waits for the
// call back only once its call has returned.
class StandInPrompter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    int Prompts() const { return prompts_; }

public slots:
    void BeginPrompting(const QDBusObjectPath& callback, const QDBusMessage& call) {
        Reply(call, callback, "PromptReady", {QString(), QVariantMap(), QString()});
    }

    void PerformPrompt(const QDBusObjectPath& callback, const QString& type, const QVariantMap& properties,
                       const QString& exchange, const QDBusMessage& call) {
        Q_UNUSED(type);
        Q_UNUSED(properties);
        Q_UNUSED(exchange);
        ++prompts_;
        Reply(call, callback, "PromptReady", {QStringLiteral("no"), QVariantMap(), QString()});
    }

    void StopPrompting(const QDBusObjectPath& callback, const QDBusMessage& call) {
        Reply(call, callback, "PromptDone", {});
    }

private:
    // Replies to `call`, then calls `method` back on the caller's
    // `callback` object.
    void Reply(const QDBusMessage& call, const QDBusObjectPath& callback, const char* method,
               const QVariantList& arguments) {
        call.setDelayedReply(true);
        Bus().send(call.createReply());
        QDBusMessage back = QDBusMessage::createMethodCall(call.service(), callback.path(),
                                                           QLatin1String(kCallbackInterface), QLatin1String(method));
        back.setArguments(arguments);
        Bus().asyncCall(back);
    }

    int prompts_ = 0;
};

namespace {

bool SecretsReady() {
    const QDeadlineTimer deadline(kReadyWaitMs);
    while (!deadline.hasExpired()) {
        const QDBusReply<bool> owned = Bus().interface()->isServiceRegistered(QLatin1String(kSecretsName));
        if (owned.isValid() && owned.value()) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

bool LockAll() {
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kSecretsName), QLatin1String(kSecretsPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QLatin1String(kSecretsInterface) << QStringLiteral("Collections");
    const QDBusReply<QDBusVariant> collections = Bus().call(get, QDBus::Block, kCallWaitMs);
    if (!collections.isValid()) {
        return false;
    }
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(collections.value().variant().value<QDBusArgument>());
    QDBusMessage lock = SecretsCall("Lock");
    lock << QVariant::fromValue(paths);
    const QDBusMessage locked = Bus().call(lock, QDBus::Block, kCallWaitMs);
    return locked.type() == QDBusMessage::ReplyMessage && !paths.isEmpty();
}

// QtKeychain's items carry the service as "server" and the key as "user".
bool HeldLocked(const QString& service, const QString& key) {
    QDBusMessage search = SecretsCall("SearchItems");
    search << QVariant::fromValue(Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    const QDBusMessage found = Bus().call(search, QDBus::Block, kCallWaitMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) {
        return false;
    }
    return !qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1)).isEmpty();
}

QByteArray Run(const QByteArray& command, const StandInPrompter& prompter) {
    const QList<QByteArray> words = command.split('\t');
    if (command == "ready") {
        return SecretsReady() ? "1" : "0";
    }
    if (command == "lock") {
        return LockAll() ? "1" : "0";
    }
    if (command == "prompts") {
        return QByteArray::number(prompter.Prompts());
    }
    if (words.size() == 3 && words.at(0) == "held") {
        return HeldLocked(QString::fromUtf8(words.at(1)), QString::fromUtf8(words.at(2))) ? "1" : "0";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Attributes>();
    const QString address = app.arguments().value(1);
    StandInPrompter prompter;
    QDBusConnection bus = QDBusConnection::connectToBus(address, QLatin1String(kConnectionName));
    const bool serving = bus.isConnected() &&
                         bus.registerObject(QLatin1String(kPrompterPath), &prompter, QDBusConnection::ExportAllSlots) &&
                         bus.registerService(QLatin1String(kPrompterName));
    Answer(serving ? "prompter 1" : "prompter 0");

    // Commands arrive on standard input, between which the prompter serves.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // The test is done with the keyring: end without tearing down
            // the connection (see the top of this file).
            std::fflush(stdout);
            ::_exit(0);
        }
        pending.append(chunk, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end);
            pending.remove(0, end + 1);
            Answer(Run(command, prompter));
        }
    });
    return app.exec();
}

#include "secret_service_peer.moc"
