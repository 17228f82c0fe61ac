#include "models/support/PrivateSecretService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDebug>
#include <QMap>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

namespace vynoa::test {
namespace {

constexpr char kPrompterName[] = "org.vynoa.test.Prompter";
constexpr char kPrompterPath[] = "/org/gnome/keyring/Prompter";
constexpr char kCallbackInterface[] = "org.gnome.keyring.internal.Prompter.Callback";
constexpr char kSecretsName[] = "org.freedesktop.secrets";
constexpr char kSecretsPath[] = "/org/freedesktop/secrets";
constexpr char kSecretsInterface[] = "org.freedesktop.Secret.Service";
constexpr char kKeyringPassword[] = "test-keyring-password";
constexpr int kStartWaitMs = 15000;
constexpr int kCallWaitMs = 10000;

using Attributes = QMap<QString, QString>;

QDBusMessage SecretsCall(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kSecretsName), QLatin1String(kSecretsPath),
                                          QLatin1String(kSecretsInterface), QLatin1String(method));
}

}  // namespace

// The desktop's prompter as the keyring's prompts reach it (gcr's system
// prompter protocol): a caller begins prompting, is told the prompter is
// ready, asks for a prompt, gets its answer, and stops. Every prompt is
// answered "no" (cancelled). Each method's reply goes out before the call
// back that follows it, as the real prompter does: the caller waits for the
// call back only once its call has returned. Lives on a thread of its own,
// so that it answers while the test's thread waits for a child.
class StandInPrompter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    explicit StandInPrompter(const QString& address) : address_(address) {
        thread_.setObjectName(QStringLiteral("StandInPrompter"));
    }

    ~StandInPrompter() override {
        if (thread_.isRunning()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QDBusConnection::disconnectFromBus(QLatin1String(kPrompterName));
                    moveToThread(QCoreApplication::instance()->thread());
                },
                Qt::BlockingQueuedConnection);
            thread_.quit();
            thread_.wait();
        }
    }

    // Connects on its thread and takes its name on the bus.
    bool Start() {
        moveToThread(&thread_);
        thread_.start();
        bool served = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                QDBusConnection bus = QDBusConnection::connectToBus(address_, QLatin1String(kPrompterName));
                return bus.isConnected() &&
                       bus.registerObject(QLatin1String(kPrompterPath), this, QDBusConnection::ExportAllSlots) &&
                       bus.registerService(QLatin1String(kPrompterName));
            },
            Qt::BlockingQueuedConnection, &served);
        return served;
    }

    int Prompts() const { return prompts_.load(); }

public slots:
    void BeginPrompting(const QDBusObjectPath& callback, const QDBusMessage& call) {
        Answer(call, callback, "PromptReady", {QString(), QVariantMap(), QString()});
    }

    void PerformPrompt(const QDBusObjectPath& callback, const QString& type, const QVariantMap& properties,
                       const QString& exchange, const QDBusMessage& call) {
        Q_UNUSED(type);
        Q_UNUSED(properties);
        Q_UNUSED(exchange);
        ++prompts_;
        Answer(call, callback, "PromptReady", {QStringLiteral("no"), QVariantMap(), QString()});
    }

    void StopPrompting(const QDBusObjectPath& callback, const QDBusMessage& call) {
        Answer(call, callback, "PromptDone", {});
    }

private:
    // Replies to `call`, then calls `method` back on the caller's
    // `callback` object.
    void Answer(const QDBusMessage& call, const QDBusObjectPath& callback, const char* method,
                const QVariantList& arguments) {
        QDBusConnection bus{QLatin1String(kPrompterName)};
        call.setDelayedReply(true);
        bus.send(call.createReply());
        QDBusMessage back = QDBusMessage::createMethodCall(call.service(), callback.path(),
                                                           QLatin1String(kCallbackInterface), QLatin1String(method));
        back.setArguments(arguments);
        bus.asyncCall(back);
    }

    QString address_;
    QThread thread_;
    std::atomic<int> prompts_{0};
};

PrivateSecretService::PrivateSecretService() = default;

PrivateSecretService::~PrivateSecretService() {
    prompter_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("PrivateSecretService"));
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
    if (!bus_.waitForStarted() || !QTest::qWaitFor([this] { return bus_.canReadLine(); }, kStartWaitMs)) {
        qWarning("the private session bus did not start");
        return false;
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    prompter_ = std::make_unique<StandInPrompter>(address_);
    if (!prompter_->Start()) {
        qWarning("the stand-in prompter did not take its name");
        return false;
    }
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
    keyring_.write(kKeyringPassword);
    keyring_.closeWriteChannel();
    QDBusConnection connection = QDBusConnection::connectToBus(address_, QStringLiteral("PrivateSecretService"));
    // Ready when the service's name has its owner on the bus.
    return QTest::qWaitFor(
        [&connection] {
            const QDBusReply<bool> owned = connection.interface()->isServiceRegistered(QLatin1String(kSecretsName));
            return owned.isValid() && owned.value();
        },
        kStartWaitMs);
}

bool PrivateSecretService::Lock() {
    QDBusConnection connection(QStringLiteral("PrivateSecretService"));
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kSecretsName), QLatin1String(kSecretsPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QLatin1String(kSecretsInterface) << QStringLiteral("Collections");
    const QDBusReply<QDBusVariant> collections = connection.call(get, QDBus::Block, kCallWaitMs);
    if (!collections.isValid()) {
        return false;
    }
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(collections.value().variant().value<QDBusArgument>());
    QDBusMessage lock = SecretsCall("Lock");
    lock << QVariant::fromValue(paths);
    const QDBusMessage locked = connection.call(lock, QDBus::Block, kCallWaitMs);
    return locked.type() == QDBusMessage::ReplyMessage && !paths.isEmpty();
}

bool PrivateSecretService::HeldLocked(const QString& service, const QString& key) const {
    [[maybe_unused]] static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    QDBusConnection connection(QStringLiteral("PrivateSecretService"));
    QDBusMessage search = SecretsCall("SearchItems");
    search << QVariant::fromValue(Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    const QDBusMessage found = connection.call(search, QDBus::Block, kCallWaitMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) {
        return false;
    }
    return !qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1)).isEmpty();
}

int PrivateSecretService::Prompts() const {
    return prompter_ ? prompter_->Prompts() : 0;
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

#include "PrivateSecretService.moc"
