#include "models/account/SecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include <qt6keychain/keychain.h>

namespace vynoa {
namespace {

// The one thread every keychain job runs on: QtKeychain queues its jobs on
// an executor that lives on the thread of the first job, so that thread has
// to stay. Never ended or waited for: a job still waiting for the service (a
// prompt nobody answers) must not hold up the program's exit.
//
// Calls reach it through a queue of its own under a standard mutex; the
// queued Qt call only wakes it (by name, carrying nothing), so every value
// that crosses threads does so under a lock the thread sanitizer sees.
class KeychainThread : public QObject {
    Q_OBJECT
public:
    static KeychainThread& Get() {
        static KeychainThread* const thread = new KeychainThread;
        return *thread;
    }

    // Runs `call` on the keychain thread; false when it cannot be woken.
    bool Post(std::function<void()> call) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(std::move(call));
        }
        return QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
    }

private slots:
    void RunPending() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (pending_.empty()) {
                    return;
                }
                call = std::move(pending_.front());
                pending_.pop_front();
            }
            call();
        }
    }

private:
    KeychainThread() {
        thread_.setObjectName(QStringLiteral("SecretStore"));
        moveToThread(&thread_);
        thread_.start();
    }

    QThread thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
};

struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
    // "Not found" was said of a secret the service holds locked.
    bool held_locked = false;
};

// QtKeychain reads through libsecret, which answers a lookup whose unlock
// prompt was cancelled or refused with nothing and no error: QtKeychain then
// says "entry not found", as for a secret that is not there. The Secret
// Service tells the two apart without prompting: its search lists an item
// of the key (QtKeychain's attributes "user" and "server") among the locked
// ones. `answer(locked)` runs on the keychain thread; a service that does not
// answer the search (another backend) counts as holding nothing locked.
void AskWhetherHeldLocked(const QString& service, const QString& key, std::function<void(bool locked)> answer) {
    using Attributes = QMap<QString, QString>;
    [[maybe_unused]] static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(search));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> found = *call;
                         answer(found.isValid() && !found.argumentAt<1>().isEmpty());
                         call->deleteLater();
                     });
}

// Makes the job on the keychain thread (prepare sets it up), starts it and
// waits for its end at most `timeout_ms`. A job that has not ended then goes
// on alone and deletes itself when it ends. A read that finds nothing asks
// whether the service holds the secret locked (AskWhetherHeldLocked), within
// the same wait.
SecretStore::Result RunJob(const std::function<QKeychain::Job*()>& make, int timeout_ms, QString* text) {
    auto outcome = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> ended = outcome->get_future();
    const bool queued = KeychainThread::Get().Post([make, outcome] {
        QKeychain::Job* job = make();
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* done) {
            JobOutcome result;
            result.error = done->error();
            auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done);
            if (read) {
                result.text = read->textData();
            }
            if (read && result.error == QKeychain::EntryNotFound) {
                AskWhetherHeldLocked(read->service(), read->key(), [outcome, result](bool locked) mutable {
                    result.held_locked = locked;
                    outcome->set_value(result);
                });
                return;
            }
            outcome->set_value(result);
        });
        job->start();
    });
    if (!queued) {
        return SecretStore::Result::kUnavailable;
    }
    if (ended.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
        // The service is there (a missing one fails at once) but has not
        // answered: waiting for an unlock nobody gives.
        return SecretStore::Result::kRefused;
    }
    const JobOutcome result = ended.get();
    switch (result.error) {
    case QKeychain::NoError:
        if (text) {
            *text = result.text;
        }
        return SecretStore::Result::kOk;
    case QKeychain::EntryNotFound:
        // Held locked: the unlock was cancelled or refused.
        return result.held_locked ? SecretStore::Result::kRefused : SecretStore::Result::kNotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStore::Result::kRefused;
    default:
        return SecretStore::Result::kUnavailable;
    }
}

}  // namespace

SecretStore::SecretStore(QString service, int timeout_ms) : service_(std::move(service)), timeout_ms_(timeout_ms) {}

SecretStore::Result SecretStore::Read(const QString& key, QString* value) const {
    const QString service = service_;
    return RunJob(
        [service, key]() -> QKeychain::Job* {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        timeout_ms_, value);
}

SecretStore::Result SecretStore::Write(const QString& key, const QString& value) const {
    const QString service = service_;
    return RunJob(
        [service, key, value]() -> QKeychain::Job* {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(value);
            return job;
        },
        timeout_ms_, nullptr);
}

SecretStore::Result SecretStore::Remove(const QString& key) const {
    const QString service = service_;
    return RunJob(
        [service, key]() -> QKeychain::Job* {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        },
        timeout_ms_, nullptr);
}

}  // namespace vynoa

#include "SecretStore.moc"
