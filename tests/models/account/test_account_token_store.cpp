// Where the account's tokens rest between runs: in the desktop's secret store
// when a secret service answers (a real one: gnome-keyring-daemon in a
// private D-Bus session that the test starts and stops), in the settings file
// (encrypted, as before) when none does, and moved from the file into the
// store at the next start. Login, refresh and logout go through the account
// in each case. Every case runs in a child process of this program: the
// session bus a process talks to is fixed at its first use.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/stat.h>
#include <iostream>

#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/account/AccountTokenStore.h"
#include "models/account/SecretStore.h"
#include "models/account/UserAccount.h"
#include "models/crypto/CryptoUtils.h"
#include "models/provider/ModelProvider.h"
#include "models/support/PrivateSecretService.h"
#include "models/support/StandInSecretStore.h"
#include "support/ChildProcess.h"

using namespace vynoa;

namespace {

QString LoginData(const QString& access, const QString& refresh) {
    return QStringLiteral(R"({"access_token":"%1","refresh_token":"%2","singers":[],"phone_number":"13800000000"})")
        .arg(access, refresh);
}

// How long the end waits for a write that hangs, in the tests.
constexpr int kHungWriteWaitMs = 200;

void Say(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

// ---- the child side ---------------------------------------------------------------

// argv: the settings folder. Prints "step ..." lines.
int RunScenario(const QString& name, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString config_dir = app.arguments().value(1);
    ModelProvider hub;
    hub.Init({test::SettingsIn(config_dir)});
    const auto say_store = [&](AccountTokenStore* store) {
        const AccountTokenStore::Tokens tokens = store->Load();
        Say(QStringLiteral("step load %1 %2 store=%3")
                .arg(tokens.access, tokens.refresh)
                .arg(store->UsesSecretStore() ? 1 : 0));
    };
    if (name == QLatin1String("roads")) {
        {
            // Login, then a refresh that brings new tokens.
            UserAccount account(&hub, nullptr);
            say_store(account.TokenStore());
            Say(QStringLiteral("step login %1").arg(account.ParseLoginData(LoginData("at-1", "rt-1"))));
            Say(QStringLiteral("step logged-in %1").arg(account.IsLogin()));
        }
        {
            // The next start finds them; a refresh replaces them.
            UserAccount account(&hub, nullptr);
            say_store(account.TokenStore());
            Say(QStringLiteral("step refresh %1").arg(account.ParseLoginData(LoginData("at-2", "rt-2"))));
        }
        {
            UserAccount account(&hub, nullptr);
            say_store(account.TokenStore());
            account.Logout();
            Say(QStringLiteral("step logged-in %1").arg(account.IsLogin()));
        }
        UserAccount account(&hub, nullptr);
        say_store(account.TokenStore());
    } else if (name == QLatin1String("load")) {
        AccountTokenStore store(&hub);
        say_store(&store);
    } else if (name == QLatin1String("read-ahead")) {
        // As start-up does: the reads start before the store is made.
        AccountTokenStore::PrefetchDefault();
        AccountTokenStore store(&hub);
        say_store(&store);
        say_store(&store);  // read again: the reads ahead serve once
    } else if (name == QLatin1String("login")) {
        UserAccount account(&hub, nullptr);
        Say(QStringLiteral("step login %1").arg(account.ParseLoginData(LoginData("at-1", "rt-1"))));
        AccountTokenStore::Flush();
    } else if (name == QLatin1String("start")) {
        // The read start-up makes, with what it tells the account.
        AccountTokenStore::PrefetchDefault();
        AccountTokenStore store(&hub);
        const AccountTokenStore::Tokens tokens = store.Load();
        Say(QStringLiteral("step load %1 %2 store=%3 unreadable=%4")
                .arg(tokens.access, tokens.refresh)
                .arg(store.UsesSecretStore() ? 1 : 0)
                .arg(tokens.unreadable ? 1 : 0));
    } else if (name == QLatin1String("exit-while-writing")) {
        // The program's end while a write hangs in the store (a prompt
        // nobody answers): the end waits its bound, then the settings are
        // closed to the token thread. The write ends only after the settings
        // store and the hub have gone, and touches neither.
        auto ending = std::make_unique<ModelProvider>();
        ending->Init({test::SettingsIn(config_dir)});
        auto secrets = std::make_shared<test::StandInSecretStore>();
        secrets->SetAnswer(SecretStore::Result::kUnavailable);
        secrets->HoldWrites();
        {
            AccountTokenStore store(ending.get(), secrets);
            store.Save(QStringLiteral("late-at"), QStringLiteral("late-rt"));
        }
        Say(QStringLiteral("step finished %1").arg(AccountTokenStore::FinishForExit(kHungWriteWaitMs)));
        (void)test::ReleaseProviders(*ending);
        ending.reset();
        secrets->LetThrough();
        AccountTokenStore::Flush();
        Say(QStringLiteral("step late write ended changes=%1").arg(secrets->Changes()));
    } else if (name == QLatin1String("secret")) {
        // What the secret service itself holds.
        SecretStore secrets(QString::fromLatin1(AccountTokenStore::kServiceName));
        for (const char* key : {UserAccount::kAccessTokenKey, UserAccount::kRefreshTokenKey}) {
            QString value;
            const SecretStore::Result result = secrets.Read(QString::fromLatin1(key), &value);
            Say(QStringLiteral("step secret %1 %2 %3").arg(QString::fromLatin1(key)).arg(int(result)).arg(value));
        }
    } else {
        Say(QStringLiteral("unknown scenario"));
        return 2;
    }
    (void)test::ReleaseProviders(hub);
    return 0;
}

}  // namespace

// ---- the test side ------------------------------------------------------------------

class TestAccountTokenStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QProcessEnvironment env_;
    std::unique_ptr<test::PrivateSecretService> service_;

    QString ConfigDir() const { return dir_->filePath(QStringLiteral("Config")); }
    QString SettingsFile() const { return QDir(ConfigDir()).filePath(QStringLiteral("setting.ini")); }

    QStringList Run(const QString& scenario) {
        const test::ChildResult run = test::RunChild(QCoreApplication::applicationFilePath(),
                                                     {QStringLiteral("--scenario"), scenario, ConfigDir()}, env_, 60000);
        if (!run.EndedNormallyWith(0)) {
            qWarning().noquote() << run.Describe();
            return {QStringLiteral("failed")};
        }
        return run.Lines(QStringLiteral("step "));
    }

    QString StoredInFile(const char* key) const {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        return settings.value(QStringLiteral("account/") + QString::fromLatin1(key)).toString();
    }

    // A private session bus and an unlocked keyring on it, as a desktop
    // session has them; the children talk to it from now on.
    bool StartSecretService() {
        service_ = std::make_unique<test::PrivateSecretService>();
        if (!service_->Start(env_)) {
            return false;
        }
        env_ = service_->Environment();
        return true;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("Config")));
        env_ = test::IsolatedEnvironment(dir_->filePath(QStringLiteral("home")));
        // No secret service unless a test starts one.
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                    QStringLiteral("unix:path=") + dir_->filePath(QStringLiteral("no-bus")));
    }

    void cleanup() {
        service_.reset();
        dir_.reset();
    }

    // Without a secret service the tokens stay in the settings file,
    // encrypted, as before; the file is its owner's only.
    void withoutASecretService() {
        QCOMPARE(Run(QStringLiteral("roads")),
                 (QStringList{"load   store=0", "login 1", "logged-in 1", "load at-1 rt-1 store=0", "refresh 1",
                              "load at-2 rt-2 store=0", "logged-in 0", "load   store=0"}));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(SettingsFile()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QVERIFY(StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());
    }

    // With one, the tokens live in its store and never in the file.
    void withASecretService() {
        QVERIFY(StartSecretService());
        const QStringList steps = Run(QStringLiteral("roads"));
        QCOMPARE(steps, (QStringList{"load   store=1", "login 1", "logged-in 1", "load at-1 rt-1 store=1",
                                     "refresh 1", "load at-2 rt-2 store=1", "logged-in 0", "load   store=1"}));
        QVERIFY(StoredInFile(UserAccount::kAccessTokenKey).isEmpty());
        QVERIFY(StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());
        QCOMPARE(Run(QStringLiteral("secret")),
                 (QStringList{"secret account_access_token 1 ", "secret account_refresh_token 1 "}));
    }

    // Tokens an older version (or a run without the service) left in the
    // settings file move into the store at the next start and leave the
    // file; without a service they stay where they are.
    void tokensMoveFromTheFile() {
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            settings.setValue("account/account_access_token", CryptoUtils::EncryptString("old-at", AES_KEY));
            settings.setValue("account/account_refresh_token", CryptoUtils::EncryptString("old-rt", AES_KEY));
        }
        QCOMPARE(Run(QStringLiteral("load")), QStringList{"load old-at old-rt store=0"});
        QCOMPARE(Run(QStringLiteral("read-ahead")),
                 (QStringList{"load old-at old-rt store=0", "load old-at old-rt store=0"}));
        QVERIFY(!StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());

        QVERIFY(StartSecretService());
        QCOMPARE(Run(QStringLiteral("load")), QStringList{"load old-at old-rt store=1"});
        QVERIFY(StoredInFile(UserAccount::kAccessTokenKey).isEmpty());
        QVERIFY(StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());
        QCOMPARE(Run(QStringLiteral("secret")),
                 (QStringList{"secret account_access_token 0 old-at", "secret account_refresh_token 0 old-rt"}));
        // The next start reads them from the store, read ahead or not.
        QCOMPARE(Run(QStringLiteral("load")), QStringList{"load old-at old-rt store=1"});
        QCOMPARE(Run(QStringLiteral("read-ahead")),
                 (QStringList{"load old-at old-rt store=1", "load old-at old-rt store=1"}));
    }

    // The desktop's keyring locked at start (a new session) and its unlock
    // prompt cancelled: one prompt only, the saved login told unreadable
    // (not "none saved", which would log the user out), and nothing lost:
    // the keyring still holds both tokens, the settings file none.
    void cancelledUnlockKeepsTheLogin() {
        QVERIFY(StartSecretService());
        QCOMPARE(Run(QStringLiteral("login")), QStringList{"login 1"});
        QVERIFY(service_->Lock());
        QCOMPARE(Run(QStringLiteral("start")), QStringList{"load   store=0 unreadable=1"});
        QCOMPARE(service_->Prompts(), 1);
        const QString service = QString::fromLatin1(AccountTokenStore::kServiceName);
        QVERIFY(service_->HeldLocked(service, QString::fromLatin1(UserAccount::kAccessTokenKey)));
        QVERIFY(service_->HeldLocked(service, QString::fromLatin1(UserAccount::kRefreshTokenKey)));
        QVERIFY(StoredInFile(UserAccount::kAccessTokenKey).isEmpty());
        QVERIFY(StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());
    }

    // A locked keyring that holds no saved login refuses nothing: there is
    // nothing to unlock for, and no login to tell of.
    void lockedKeyringWithoutALogin() {
        QVERIFY(StartSecretService());
        QVERIFY(service_->Lock());
        QCOMPARE(Run(QStringLiteral("start")), QStringList{"load   store=1 unreadable=0"});
        QCOMPARE(service_->Prompts(), 0);
    }

    // A write that hangs as the program ends is waited for within the end's
    // bound only; what it would write to the settings after them is dropped
    // (the settings store and the hub are gone by then), with a line.
    void hungWriteAtTheEndIsBounded() {
        const test::ChildResult run = test::RunChild(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--scenario"), QStringLiteral("exit-while-writing"), ConfigDir()}, env_, 60000);
        QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
        QCOMPARE(run.Lines(QStringLiteral("step ")), (QStringList{"finished 0", "late write ended changes=1"}));
        QVERIFY2(run.err.contains("the program is ending: the account tokens are not stored"),
                 run.Describe().constData());
        QVERIFY(StoredInFile(UserAccount::kAccessTokenKey).isEmpty());
        QVERIFY(StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());
    }

    // A read ahead returns at once, however long the store takes, and the
    // next Load takes its answer instead of asking again; it serves once.
    void prefetchServesTheNextLoad() {
        ModelProvider hub;
        hub.Init({test::SettingsIn(ConfigDir())});
        auto secrets = std::make_shared<test::StandInSecretStore>();
        QCOMPARE(secrets->Write(QString::fromLatin1(UserAccount::kAccessTokenKey), QStringLiteral("at")),
                 SecretStore::Result::kOk);
        QCOMPARE(secrets->Write(QString::fromLatin1(UserAccount::kRefreshTokenKey), QStringLiteral("rt")),
                 SecretStore::Result::kOk);
        secrets->HoldReads();
        {
            AccountTokenStore store(&hub, secrets);
            // Both calls return while the reads wait at the gate; the second
            // adds nothing while the first is unused.
            store.Prefetch();
            store.Prefetch();
            secrets->LetThrough();
            const AccountTokenStore::Tokens tokens = store.Load();
            QCOMPARE(tokens.access, QStringLiteral("at"));
            QCOMPARE(tokens.refresh, QStringLiteral("rt"));
            QVERIFY(store.UsesSecretStore());
            QCOMPARE(secrets->Reads(), 2);
            QCOMPARE(store.Load().refresh, QStringLiteral("rt"));
            QCOMPARE(secrets->Reads(), 4);

            // A Save after the reads ahead drops them: Load gives what was saved.
            store.Prefetch();
            QTRY_COMPARE(secrets->Reads(), 6);
            store.Save(QStringLiteral("at-2"), QStringLiteral("rt-2"));
            QCOMPARE(store.Load().access, QStringLiteral("at-2"));
            QCOMPARE(secrets->Reads(), 8);
        }
        QVERIFY(test::ReleaseProviders(hub));
    }

    // Without an answering store, the read ahead leaves the tokens where Load
    // always finds them then: in the settings file.
    void prefetchWithoutAStore() {
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            settings.setValue("account/account_access_token", CryptoUtils::EncryptString("file-at", AES_KEY));
            settings.setValue("account/account_refresh_token", CryptoUtils::EncryptString("file-rt", AES_KEY));
        }
        ModelProvider hub;
        hub.Init({test::SettingsIn(ConfigDir())});
        auto secrets = std::make_shared<test::StandInSecretStore>();
        secrets->SetAnswer(SecretStore::Result::kUnavailable);
        secrets->LetThrough();
        {
            AccountTokenStore store(&hub, secrets);
            store.Prefetch();
            const AccountTokenStore::Tokens tokens = store.Load();
            QCOMPARE(tokens.access, QStringLiteral("file-at"));
            QCOMPARE(tokens.refresh, QStringLiteral("file-rt"));
            QVERIFY(!store.UsesSecretStore());
            QCOMPARE(secrets->Reads(), 1);  // no refresh read after an unanswered access read
        }
        QVERIFY(!StoredInFile(UserAccount::kRefreshTokenKey).isEmpty());
        QVERIFY(test::ReleaseProviders(hub));
    }

    // A store that is there but refuses (a cancelled unlock): with nothing in
    // the settings file the saved login is unreadable, and neither the store
    // nor the file is changed; tokens the file holds are used as they are.
    void refusedStoreKeepsTheLogin() {
        ModelProvider hub;
        hub.Init({test::SettingsIn(ConfigDir())});
        auto secrets = std::make_shared<test::StandInSecretStore>();
        QCOMPARE(secrets->Write(QString::fromLatin1(UserAccount::kAccessTokenKey), QStringLiteral("at")),
                 SecretStore::Result::kOk);
        secrets->SetAnswer(SecretStore::Result::kRefused);
        secrets->LetThrough();
        {
            AccountTokenStore store(&hub, secrets);
            AccountTokenStore::Tokens tokens = store.Load();
            QVERIFY(tokens.unreadable);
            QVERIFY(tokens.access.isEmpty() && tokens.refresh.isEmpty());
            QVERIFY(!store.UsesSecretStore());
            QCOMPARE(secrets->Changes(), 1);  // the test's own write
            QVERIFY(StoredInFile(UserAccount::kAccessTokenKey).isEmpty());

            hub.SetValue(UserAccount::kGroup, UserAccount::kAccessTokenKey,
                         CryptoUtils::EncryptString(QStringLiteral("file-at"), hub.GetAesKeyText()));
            hub.SetValue(UserAccount::kGroup, UserAccount::kRefreshTokenKey,
                         CryptoUtils::EncryptString(QStringLiteral("file-rt"), hub.GetAesKeyText()));
            tokens = store.Load();
            QVERIFY(!tokens.unreadable);
            QCOMPARE(tokens.access, QStringLiteral("file-at"));
            QCOMPARE(tokens.refresh, QStringLiteral("file-rt"));
            QCOMPARE(secrets->Changes(), 1);
        }
        QVERIFY(test::ReleaseProviders(hub));
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--scenario") == 0) {
        const QString name = QString::fromUtf8(argv[2]);
        argv[2] = argv[0];
        return RunScenario(name, argc - 2, argv + 2);
    }
    QCoreApplication app(argc, argv);
    TestAccountTokenStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_account_token_store.moc"
