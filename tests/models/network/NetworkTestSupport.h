/*
 * Records what a network provider does to the account and which replies it sends, so a test can
 * compare both with expected lists. FakeAccount hands the provider a set of callbacks that share
 * one state under a mutex, because they run on the network thread while the test reads the results
 * on its own. ReplyCatcher takes the hub's signals on the thread that created it, so its list
 * grows only while that thread runs its event loop. An account event and the matching caught reply
 * therefore become visible at different moments, and a test has to wait for each. Reset() and
 * Clear() are called between cases, while the connections stay in place.
 */
#pragma once
// What the network provider tests share: a recording stand-in of the user
// account, and a catcher of the hub's network replies on the test's thread.

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"

namespace vynoa::test {

// The account as the provider sees it. Every call (and every refresh reply,
// caught on the network thread as it is emitted) lands in one ordered list.
class FakeAccount {
public:
    // The callbacks hold a plain pointer to this object, so it must outlive the provider that
    // received them.
    NetworkProvider::Services Services() {
        NetworkProvider::Services services;
        services.refresh_token = [this] {
            QMutexLocker lock(&mutex_);
            return token_;
        };
        services.is_login = [this] {
            QMutexLocker lock(&mutex_);
            return logged_in_;
        };
        // The token and the login flag change under one lock, and the event is appended directly:
        // Log() would lock the same non-recursive mutex again and hang.
        services.logout = [this] {
            QMutexLocker lock(&mutex_);
            events_ << QStringLiteral("logout");
            token_.clear();
            logged_in_ = false;
        };
        services.set_refreshing_token = [this](bool on) {
            QMutexLocker lock(&mutex_);
            events_ << (on ? QStringLiteral("refreshing") : QStringLiteral("refreshed"));
        };
        services.parse_login_data = [this](const QString& body) {
            QMutexLocker lock(&mutex_);
            events_ << QStringLiteral("parse");
            // The raw body is kept even when it is refused below, so a test can see what was
            // handed over.
            parsed_ = body;
            // Broken JSON, an absent field and a value that is not a string all end as an empty
            // string here, which counts as refused.
            const QString token = QJsonDocument::fromJson(body.toUtf8()).object().value("refresh_token").toString();
            // A refusal leaves token and login state as they were; they are replaced only after
            // both conditions hold.
            if (!accept_login_data_ || token.isEmpty()) {
                return false;
            }
            token_ = token;
            logged_in_ = true;
            return true;
        };
        services.notify_blacklisted = [this] {
            QMutexLocker lock(&mutex_);
            events_ << QStringLiteral("blacklisted");
        };
        return services;
    }

    // Records the refresh replies where they are emitted (network thread),
    // so their order against the account calls shows.
    void WatchReplies(ModelProvider* hub) {
        // The direct connection runs the lambda on the emitting thread. The hub is the context
        // object, so the connection lasts as long as the hub does and this account must still
        // exist whenever the hub emits.
        QObject::connect(
            hub, &ModelProvider::SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet, hub,
            [this](bool user) { Log(QStringLiteral("ok:%1").arg(user)); }, Qt::DirectConnection);
        QObject::connect(
            hub, &ModelProvider::SnRepRefreshUserInfoWithOpenMusicTokenFailByNet, hub,
            [this](bool user, QString text) { Log(QStringLiteral("fail:%1:%2").arg(user).arg(text)); },
            Qt::DirectConnection);
    }

    // Sets the state for one case and drops the recorded events and body. Connections and
    // callbacks already handed out remain valid.
    void Reset(const QString& token, bool logged_in, bool accept_login_data = true) {
        QMutexLocker lock(&mutex_);
        token_ = token;
        logged_in_ = logged_in;
        accept_login_data_ = accept_login_data;
        events_.clear();
        parsed_.clear();
    }
    QStringList Events() {
        QMutexLocker lock(&mutex_);
        // Returns a copy made under the lock, so the caller can compare it while the network
        // thread goes on appending.
        return events_;
    }
    QString Parsed() {
        QMutexLocker lock(&mutex_);
        return parsed_;
    }
    QString Token() {
        QMutexLocker lock(&mutex_);
        return token_;
    }

private:
    // Takes the mutex itself, so it must not be called from code that already holds it.
    void Log(const QString& event) {
        QMutexLocker lock(&mutex_);
        events_ << event;
    }

    // Guards the members below, which the network thread and the test's thread both use.
    QMutex mutex_;
    QString token_;
    bool logged_in_ = false;
    bool accept_login_data_ = true;
    QStringList events_;
    QString parsed_;
};

// Every network reply of the hub, received queued on the thread that made
// the catcher: {signal name, arguments...}.
class ReplyCatcher : public QObject {
    Q_OBJECT
public:
    // Gives the listed signals short names; a signal without a line here is not recorded.
    explicit ReplyCatcher(ModelProvider* hub) {
        Catch(hub, &ModelProvider::SnRepRefreshUserInfoWithOpenMusicTokenSuccessByNet, "refresh_ok");
        Catch(hub, &ModelProvider::SnRepRefreshUserInfoWithOpenMusicTokenFailByNet, "refresh_fail");
        Catch(hub, &ModelProvider::SnRepCheckUpdateVersionSuccessByNet, "update_ok");
        Catch(hub, &ModelProvider::SnRepCheckUpdateVersionFailByNet, "update_fail");
        Catch(hub, &ModelProvider::SnRepChatGetReplySuccessByNet, "chat_ok");
        Catch(hub, &ModelProvider::SnRepChatGetReplyFailByNet, "chat_fail");
        Catch(hub, &ModelProvider::SnRepInternalRenderingServerSuccessByNet, "servers_ok");
        Catch(hub, &ModelProvider::SnRepInternalRenderingServerFailByNet, "servers_fail");
        Catch(hub, &ModelProvider::SnRepUploadProgressChangedByNet, "upload_progress");
        Catch(hub, &ModelProvider::SnRepUploadCrashLogWithProFileSuccessByNet, "upload_ok");
        Catch(hub, &ModelProvider::SnRepUploadCrashLogWithProFileFailByNet, "upload_fail");
        Catch(hub, &ModelProvider::SnRepDownloadStart, "download_start");
        Catch(hub, &ModelProvider::SnRepDownloadProgressChangedByNet, "download_progress");
        Catch(hub, &ModelProvider::SnRepDownloadSuccessByNet, "download_ok");
        Catch(hub, &ModelProvider::SnRepDownloadFailByNet, "download_fail");
        Catch(hub, &ModelProvider::SnRepOpenMusicLoginAnonymousSuccessByNet, "anonymous_ok");
        Catch(hub, &ModelProvider::SnRepOpenMusicGetQRCodeSuccessByNet, "qrcode_ok");
        Catch(hub, &ModelProvider::SnRepOpenMusicQueryQRResultSuccessByNet, "qr_result");
        Catch(hub, &ModelProvider::SnRepRefreshOpenMusicQRFail, "qr_fail");
    }

    // Touched only on the catcher's own thread, so it needs no lock.
    QList<QVariantList> replies;

    void Clear() { replies.clear(); }
    int Count(const QString& name) const {
        int count = 0;
        for (const QVariantList& reply : replies) {
            count += reply.value(0).toString() == name ? 1 : 0;
        }
        return count;
    }
    // The arguments of the last reply of that name.
    QVariantList Last(const QString& name) const {
        // Searches from the back for the newest match and drops the name in front. An empty list
        // can mean no such reply or a reply without arguments; Count() tells them apart.
        for (auto it = replies.crbegin(); it != replies.crend(); ++it) {
            if (it->value(0).toString() == name) {
                return it->mid(1);
            }
        }
        return {};
    }
    QStringList Names() const {
        QStringList names;
        for (const QVariantList& reply : replies) {
            names << reply.value(0).toString();
        }
        return names;
    }

private:
    template <class... Args>
    void Catch(ModelProvider* hub, void (ModelProvider::*signal)(Args...), const char* name) {
        // The argument types are deduced from the signal. With this object as the context, an
        // emission from another thread is queued to the catcher's thread. A refresh failure
        // becomes {"refresh_fail", true, text}.
        connect(hub, signal, this, [this, name](Args... args) {
            replies.append(QVariantList{QString::fromLatin1(name), QVariant::fromValue(args)...});
        });
    }
};

}  // namespace vynoa::test
