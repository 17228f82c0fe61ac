// The user account: login data, logout, avatar files, the download replies
// and readers on other threads while the network thread parses.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/account/AccountTokenStore.h"
#include "models/account/SecretStore.h"
#include "models/account/UserAccount.h"
#include "models/crypto/CryptoUtils.h"
#include "models/module/HomeModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/support/StandInSecretStore.h"

using namespace vynoa;

namespace {

// `extra` is pasted in just before the closing brace, so it must be empty or start with a comma.
// The three values go in with one arg() call, so a percent sign inside a value is not taken for
// another placeholder. The single singer "s1" is what the singer counts below rely on.
QString LoginData(const QString& access, const QString& refresh, const QString& extra = QString()) {
    return QStringLiteral("{\"access_token\":\"%1\",\"refresh_token\":\"%2\",\"singers\":[{\"id\":\"s1\",\"font\":\"f1\"}]%3}")
        .arg(access, refresh, extra);
}

// Starts with a comma so that it can serve as `extra`. In the second entry "b" is written before
// "a", so a result of "a" cannot come from the order in the text. The empty image of "c" gives a
// partner for whom no picture is requested.
const QString kChatters = QStringLiteral(
    ",\"chatters\":[{},{\"b\":{\"name\":\"B\",\"image\":\"https://x/b.png\"},\"a\":{\"name\":\"A\",\"image\":\"https://x/a.png\"}},"
    "{\"c\":{\"name\":\"C\",\"image\":\"\"}}]");

// The expected file name where a URL's last segment cannot serve as one: the MD5 of the whole
// URL's UTF-8 bytes, in lowercase hex.
QString Md5Name(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// An account on a hub with settings in a temporary folder. The member order matters: account,
// singers and cache go before the hub they are built on, and the folder goes last. The destructor
// body runs before all of that, so the waiting token calls still find a complete hub.
struct Account {
    // Runs after the members are built, so the singer center and the account are constructed on a
    // hub that has had no Init yet.
    Account() {
        hub.Init({test::SettingsIn(dir.path())});
        // This folder is not chosen per case, so pictures can remain from an earlier one. A
        // leftover me.jpg would count as cached, and the download requests expected below would be
        // missing.
        QDir(FileUtils::GetHeadImgDir()).removeRecursively();
    }
    ~Account() {
        AccountTokenStore::Flush();  // the token thread's calls reach the hub
        (void)test::ReleaseProviders(hub);
    }

    // What the settings hold once the token calls made so far have run.
    QString Stored(const char* key) const {
        // Tokens are written on the token thread; without this wait the read could still give the
        // value from before the last login or logout. The "?" fallback keeps a missing entry apart
        // from an empty one.
        AccountTokenStore::Flush();
        return hub.GetStringValue(UserAccount::kGroup, key, QStringLiteral("?"));
    }
    // For the two token keys only: the phone number and the image address are stored as plain text
    // and are compared through Stored.
    QString StoredToken(const char* key) const { return CryptoUtils::DecryptString(Stored(key), hub.GetAesKeyText()); }

    QTemporaryDir dir;
    ModelProvider hub;
    SingerListCache cache;
    SingerCenter singers{&hub, &cache};
    UserAccount account{&hub, &singers};
};

}  // namespace

// Slots that need an account build their own, so no login carries over from one case to the next.
// What they do share is the avatar folder, the token thread and the HomeModuleService instance.
class TestUserAccount : public QObject {
    Q_OBJECT

private slots:
    void loginDataIsTakenWhole() {
        Account a;
        // Must exist before the login, since the requests are emitted while the data is parsed.
        // The hub was given settings only, so the requests are recorded here and not carried out.
        QSignalSpy downloads(&a.hub, &ModelProvider::SnReqDownloadFileByNet);
        QVERIFY(a.account.ParseLoginData(
            LoginData(QStringLiteral("acc"), QStringLiteral("ref"),
                      kChatters + QStringLiteral(",\"phone_number\":\"13800000000\",\"head_image_url\":\"https://h/me.jpg\""))));
        QCOMPARE(a.account.GetRefreshToken(), QStringLiteral("ref"));
        QCOMPARE(a.account.GetAccessToken(), QStringLiteral("acc"));
        QCOMPARE(a.account.GetPhoneNum(), QStringLiteral("13800000000"));
        QVERIFY(a.account.IsLogin());
        QCOMPARE(a.StoredToken(UserAccount::kAccessTokenKey), QStringLiteral("acc"));
        QCOMPARE(a.StoredToken(UserAccount::kRefreshTokenKey), QStringLiteral("ref"));
        QVERIFY(a.Stored(UserAccount::kRefreshTokenKey) != QStringLiteral("ref"));  // never in clear
        QCOMPARE(a.Stored(UserAccount::kPhoneNumKey), QStringLiteral("13800000000"));
        QCOMPARE(a.singers.GetSingers().size(), 1);

        // {} is skipped; of two members the first by name counts.
        const auto chatters = a.account.GetChatterList();
        QCOMPARE(chatters.size(), 2);
        QCOMPARE(chatters[0]->GetId(), QStringLiteral("a"));
        QCOMPARE(chatters[0]->GetImageUrl(), QStringLiteral("https://x/a.png"));
        QCOMPARE(chatters[1]->GetId(), QStringLiteral("c"));
        QCOMPARE(a.account.GetChatterById(QStringLiteral("a")), chatters[0]);
        // Partners are found by the key of their JSON object, with case counting. "A" is only this
        // partner's display name.
        QVERIFY(!a.account.GetChatterById(QStringLiteral("A")));

        // Missing pictures are requested: the partner with an image, then the user.
        QCOMPARE(downloads.size(), 2);
        QCOMPARE(downloads[0].at(0).toString(), QStringLiteral("https://x/a.png"));
        QCOMPARE(downloads[0].at(1).toString(), UserAccount::AvatarFilePath(QStringLiteral("https://x/a.png")));
        QCOMPARE(downloads[0].at(2).value<NetworkProvider::DOWNLOAD_TYPE>(), NetworkProvider::DOWNLOAD_CHATTER_AVATAR);
        QCOMPARE(downloads[0].at(3).toString(), QStringLiteral("a"));
        QCOMPARE(downloads[1].at(0).toString(), QStringLiteral("https://h/me.jpg"));
        QCOMPARE(downloads[1].at(2).value<NetworkProvider::DOWNLOAD_TYPE>(), NetworkProvider::DOWNLOAD_USER_AVATAR);
        // The last argument says whose picture it is: the partner's id for a partner, the phone
        // number for the user.
        QCOMPARE(downloads[1].at(3).toString(), QStringLiteral("13800000000"));

        // A second login replaces the partners instead of repeating them.
        QVERIFY(a.account.ParseLoginData(LoginData(QStringLiteral("acc2"), QStringLiteral("ref2"), kChatters)));
        QCOMPARE(a.account.GetChatterList().size(), 2);
        QCOMPARE(a.account.GetPhoneNum(), QStringLiteral("13800000000"));  // kept without "phone_number"
    }

    void refusedLoginDataChangesNothing_data() {
        QTest::addColumn<QString>("json");
        // Each row breaks one rule. Both tokens are good here, so the missing "singers" alone must
        // be enough for a refusal.
        QTest::newRow("no singers") << QStringLiteral("{\"access_token\":\"x\",\"refresh_token\":\"y\"}");
        QTest::newRow("empty access token") << LoginData(QString(), QStringLiteral("y"));
        QTest::newRow("empty refresh token") << LoginData(QStringLiteral("x"), QString());
        // The list of singers is present, though empty, so only the number in place of the access
        // token can be the reason.
        QTest::newRow("token not a text") << QStringLiteral("{\"access_token\":5,\"refresh_token\":\"y\",\"singers\":[]}");
        QTest::newRow("not JSON") << QStringLiteral("<html>502</html>");
        QTest::newRow("an array") << QStringLiteral("[1,2]");
    }
    void refusedLoginDataChangesNothing() {
        QFETCH(QString, json);
        Account a;
        // A good login comes first, so that refused data has something to damage: a token pair,
        // two partners and one singer.
        QVERIFY(a.account.ParseLoginData(LoginData(QStringLiteral("acc"), QStringLiteral("ref"), kChatters)));
        // Kept in its encrypted form and compared as it stands, so the entry itself must be
        // unchanged, not just what it decrypts to.
        const QString stored = a.Stored(UserAccount::kRefreshTokenKey);
        QVERIFY(!a.account.ParseLoginData(json + kChatters));
        QVERIFY(!a.account.ParseLoginData(json));
        QCOMPARE(a.account.GetRefreshToken(), QStringLiteral("ref"));
        QCOMPARE(a.Stored(UserAccount::kRefreshTokenKey), stored);
        QCOMPARE(a.account.GetChatterList().size(), 2);
        QCOMPARE(a.singers.GetSingers().size(), 1);
    }

    void logoutForgetsTheUser() {
        Account a;
        // Raised first, so that the check after Logout does not pass merely because the flag was
        // never set.
        a.account.SetRefreshingToken(true);
        QVERIFY(a.account.ParseLoginData(LoginData(
            QStringLiteral("acc"), QStringLiteral("ref"),
            kChatters + QStringLiteral(",\"phone_number\":\"138\",\"head_image_url\":\"https://h/me.jpg\""))));
        // Written directly, so the entry surely holds something before Logout, whatever the login
        // itself saves.
        a.hub.SetValue(UserAccount::kGroup, UserAccount::kHeadImgUrlKey, QStringLiteral("https://h/me.jpg"));
        a.account.Logout();
        QVERIFY(!a.account.IsLogin());
        QVERIFY(!a.account.IsRefreshingToken());
        QVERIFY(a.account.GetRefreshToken().isEmpty() && a.account.GetHeadImgUrl().isEmpty());
        QVERIFY(a.account.GetChatterList().isEmpty());
        for (const char* key : {UserAccount::kAccessTokenKey, UserAccount::kRefreshTokenKey, UserAccount::kPhoneNumKey,
                                UserAccount::kHeadImgUrlKey}) {
            // The entry must read back as empty. If it were gone from the settings, Stored would
            // give "?" and the comparison would fail.
            QCOMPARE(a.Stored(key), QString());
        }
    }

    // The saved tokens are read on the token thread: the calling (UI) thread
    // keeps turning its loop while the store holds the read (as while the
    // keyring prompts), the account counts as logging in meanwhile, and the
    // tokens arrive with SnTokensLoaded.
    void savedLoginIsReadOffTheCallingThread() {
        // Only the hub and the singers of `a` are used; the account under test is a second one,
        // made with a store whose reads the test can hold back.
        Account a;
        auto secrets = std::make_shared<test::StandInSecretStore>();
        // Without the hold the read could finish before the checks of the loading state below, and
        // they would fail by chance.
        secrets->HoldReads();
        secrets->Put(QString::fromLatin1(UserAccount::kAccessTokenKey), QStringLiteral("acc"));
        secrets->Put(QString::fromLatin1(UserAccount::kRefreshTokenKey), QStringLiteral("ref"));
        UserAccount account(&a.hub, &a.singers, std::make_shared<AccountTokenStore>(&a.hub, secrets));
        // Set from the start, so the change of IsLogin from false to true further down comes from
        // the tokens alone.
        account.SetPhoneNum(QStringLiteral("13800000000"));
        QSignalSpy loaded(&account, &UserAccount::SnTokensLoaded);
        QList<bool> told;
        // Declared after `told`, so it is destroyed before the list that its callbacks fill.
        QObject receiver;
        account.WhenTokensLoaded(&receiver, [&told](bool readable) { told << readable; });
        QCOMPARE(told, QList<bool>{true});  // nothing being read: at once

        account.StartLoadingTokens();
        QVERIFY(account.IsLoadingTokens());
        QVERIFY(account.IsRefreshingToken());
        // Asked while the read is held, so this one has to wait: `told` stays at one entry until
        // the tokens arrive, then becomes {true, true}.
        account.WhenTokensLoaded(&receiver, [&told](bool readable) { told << readable; });
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        // The ticks need this thread's event loop. Five of them at 5 ms take about 25 ms; if
        // StartLoadingTokens left the loop blocked, none would come and the wait would run out.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 30000);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!account.IsLogin());

        secrets->LetThrough();
        // QSignalSpy::wait notices only signals emitted after it starts, so no step that turns the
        // event loop may come between LetThrough and this line.
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().at(0).toBool(), true);
        QCOMPARE(told, (QList<bool>{true, true}));
        QCOMPARE(account.GetAccessToken(), QStringLiteral("acc"));
        QCOMPARE(account.GetRefreshToken(), QStringLiteral("ref"));
        QVERIFY(account.IsLogin());
        QVERIFY(!account.IsRefreshingToken());
        QVERIFY(!account.IsLoadingTokens());
    }

    // A store that refuses (a cancelled or refused unlock, or no answer in
    // time) leaves the account without tokens but loses nothing: the store
    // is not emptied, the settings keep the phone number, the head image and
    // the consents, and the account says the saved login was unreadable.
    void refusedUnlockLosesNothing() {
        Account a;
        // Put straight into the settings, as an earlier run would have left them, so that the
        // checks at the end can show any loss.
        a.hub.SetValue(UserAccount::kGroup, UserAccount::kPhoneNumKey, QStringLiteral("13800000000"));
        a.hub.SetValue(UserAccount::kGroup, UserAccount::kHeadImgUrlKey, QStringLiteral("https://h/me.jpg"));
        a.hub.SetValue(UserAccount::kGroup, "account_is_agree_user_agreement_and_privacy_policy", true);
        auto secrets = std::make_shared<test::StandInSecretStore>();
        secrets->SetAnswer(SecretStore::Result::kRefused);
        UserAccount account(&a.hub, &a.singers, std::make_shared<AccountTokenStore>(&a.hub, secrets));
        account.SetPhoneNum(QStringLiteral("13800000000"));
        QSignalSpy loaded(&account, &UserAccount::SnTokensLoaded);
        QObject receiver;
        QList<bool> told;
        account.StartLoadingTokens();
        account.WhenTokensLoaded(&receiver, [&told](bool readable) { told << readable; });
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().at(0).toBool(), false);
        QCOMPARE(told, QList<bool>{false});
        QVERIFY(!account.IsLogin());
        QVERIFY(!account.IsRefreshingToken());
        QCOMPARE(account.GetPhoneNum(), QStringLiteral("13800000000"));
        // The test writes nothing to this store itself, so a single change would mean that the
        // account tried to save or clear tokens after the refusal.
        QCOMPARE(secrets->Changes(), 0);
        QCOMPARE(a.Stored(UserAccount::kPhoneNumKey), QStringLiteral("13800000000"));
        QCOMPARE(a.Stored(UserAccount::kHeadImgUrlKey), QStringLiteral("https://h/me.jpg"));
        QVERIFY(a.hub.GetBoolValue(UserAccount::kGroup, "account_is_agree_user_agreement_and_privacy_policy", false));
        // Later calls are told at once.
        account.WhenTokensLoaded(&receiver, [&told](bool readable) { told << readable; });
        QCOMPARE(told, (QList<bool>{false, false}));
    }

    void avatarFiles_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("last segment") << QStringLiteral("https://x/y/a.png") << QStringLiteral("a.png");
        QTest::newRow("no path") << QStringLiteral("a.png") << QStringLiteral("a.png");
        // Nothing follows the last slash here, and "." and ".." in the next rows name folders, not
        // files. In these cases the whole URL is hashed, which also keeps the path inside the
        // avatar folder.
        QTest::newRow("ends with /") << QStringLiteral("https://x/y/") << Md5Name(QStringLiteral("https://x/y/"));
        QTest::newRow("dot dot") << QStringLiteral("https://x/..") << Md5Name(QStringLiteral("https://x/.."));
        QTest::newRow("dot") << QStringLiteral("https://x/.") << Md5Name(QStringLiteral("https://x/."));
        QTest::newRow("empty") << QString() << Md5Name(QString());
    }
    void avatarFiles() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        const QString path = UserAccount::AvatarFilePath(url);
        QCOMPARE(QFileInfo(path).fileName(), name);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(FileUtils::GetHeadImgDir()).absolutePath());
    }

    // The picture shown: the default one for the service's default pictures
    // (even once downloaded) and while the file is missing; asking requests
    // nothing.
    void userAvatarPath() {
        Account a;
        QSignalSpy downloads(&a.hub, &ModelProvider::SnReqDownloadFileByNet);
        // The service is one instance for the whole process; the spy counts only what is emitted
        // from here on.
        QSignalSpy ready(HomeModuleService::GetInstance(),
                         &HomeModuleService::SnUserOpenMusicAvatarImgUpdateByHomeService);
        const QString own = QStringLiteral("https://h/me.jpg");
        const QString service_default = QStringLiteral("https://p/oJ2sagsHHMcNat-lSmPxow==/109951163323784694.jpg");

        a.account.SetHeadImgUrl(own);
        QCOMPARE(a.account.GetUserAvatarPath(), UserAccount::kDefaultHeadImage);
        // An empty file is enough: the choice of picture depends on the file being there, not on
        // what it holds.
        QFile file(UserAccount::AvatarFilePath(own));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(a.account.GetUserAvatarPath(), file.fileName());
        QVERIFY(downloads.isEmpty());

        // A cached file: the picture is ready at once, nothing is downloaded.
        a.account.SetPhoneAndHeadImg(QString(), own);
        QCOMPARE(ready.size(), 1);
        QVERIFY(downloads.isEmpty());

        a.account.SetPhoneAndHeadImg(QString(), service_default);
        QCOMPARE(downloads.size(), 1);  // still fetched
        // The file is created so that its absence cannot explain the default picture in the next
        // check; the address alone has to.
        QFile fetched(UserAccount::AvatarFilePath(service_default));
        QVERIFY(fetched.open(QIODevice::WriteOnly));
        fetched.close();
        QCOMPARE(a.account.GetUserAvatarPath(), UserAccount::kDefaultHeadImage);
    }

    void downloadReplies() {
        Account a;
        a.account.SetHeadImgUrl(QStringLiteral("https://h/me.jpg"));
        QSignalSpy ready(HomeModuleService::GetInstance(),
                         &HomeModuleService::SnUserOpenMusicAvatarImgUpdateByHomeService);
        QSignalSpy chatter(&a.singers, &SingerCenter::SnPreparedChatterAvatarSuccess);
        // Stands in for the network by emitting the hub's own signal. The handlers run within the
        // emit, so the spies can be checked right after it without turning the event loop.
        const auto reply = [&](const QString& url, NetworkProvider::DOWNLOAD_TYPE type, const QString& id) {
            emit a.hub.SnRepDownloadSuccessByNet(url, QStringLiteral("/tmp/f"), type, id);
        };
        // Two near misses: the right type with another address, then the right address with
        // another type. Neither may announce the user's picture; the third reply matches in both
        // and does.
        reply(QStringLiteral("https://h/other.jpg"), NetworkProvider::DOWNLOAD_USER_AVATAR, QStringLiteral("138"));
        reply(QStringLiteral("https://h/me.jpg"), NetworkProvider::DOWNLOAD_SINGER_AVATAR, QStringLiteral("s"));
        QVERIFY(ready.isEmpty() && chatter.isEmpty());
        reply(QStringLiteral("https://h/me.jpg"), NetworkProvider::DOWNLOAD_USER_AVATAR, QStringLiteral("138"));
        QCOMPARE(ready.size(), 1);
        // A partner's picture is announced through the singer center with the partner's id, even
        // though no login has filled the partner list here. The user's signal stays at one.
        reply(QStringLiteral("https://x/a.png"), NetworkProvider::DOWNLOAD_CHATTER_AVATAR, QStringLiteral("a"));
        QCOMPARE(chatter.size(), 1);
        QCOMPARE(chatter[0].at(0).toString(), QStringLiteral("a"));
        QCOMPARE(ready.size(), 1);
    }

    // Made first on another thread (a rendering pass asking for the
    // refreshing flag), the account still lives on the hub's thread.
    void livesOnTheHubThread() {
        Account a;
        std::unique_ptr<UserAccount> made;
        QVERIFY(test::RunConcurrently(1, [&](int) { made = std::make_unique<UserAccount>(&a.hub, &a.singers); }));
        // A QObject belongs at first to the thread that creates it, so the constructor has to move
        // it. Otherwise calls queued to the account would wait on the loop of the thread that
        // happened to ask first.
        QCOMPARE(made->thread(), a.hub.thread());
    }

    // Three threads read while one parses login data after login data: every
    // value read is one of the values written, whole.
    void readersNeverSeeTornValues() {
        Account a;
        // Each token is one letter throughout, so a mixture of the two or a shortened copy differs
        // from both.
        const QString long_a = QString(4096, QLatin1Char('a'));
        const QString long_b = QString(4096, QLatin1Char('b'));
        std::atomic<bool> done{false};
        // Readers count failures instead of using QVERIFY, which on failure would only return from
        // the lambda on that thread. The total is checked once all four are done.
        std::atomic<int> bad{0};
        QVERIFY(test::RunConcurrently(4, [&](int index) {
            if (index == 0) {
                for (int i = 0; i < 60; ++i) {
                    const QString& token = i % 2 ? long_a : long_b;
                    a.account.ParseLoginData(LoginData(token, token, kChatters));
                }
                // The readers loop until this is set, so the writer must reach it on every path;
                // leaving earlier would keep them running forever.
                done = true;
                return;
            }
            while (!done) {
                const QString token = a.account.GetRefreshToken();
                // Empty is allowed, because a reader may come before the first login has been
                // parsed.
                if (!token.isEmpty() && token != long_a && token != long_b) {
                    ++bad;
                }
                const auto chatters = a.account.GetChatterList();
                // Each login brings exactly two partners, so a count of one or three would mean
                // that the list was seen half replaced.
                if (!chatters.isEmpty() && chatters.size() != 2) {
                    ++bad;
                }
                // The results are not used; the calls are made so that these reads too run while
                // the writer replaces the data.
                a.account.IsLogin();
                a.account.GetChatterById(QStringLiteral("c"));
            }
        }));
        QCOMPARE(bad.load(), 0);
    }
};

// Runs the slots under a QCoreApplication: the timer and the signal waits need an event loop, but
// no display is required.
QTEST_GUILESS_MAIN(TestUserAccount)
#include "test_user_account.moc"
