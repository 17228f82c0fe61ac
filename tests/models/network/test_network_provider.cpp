// The network provider on its own thread against the fake REST server: every
// operation's request, its success and failure replies with their texts,
// both refresh chains with the account's calls in order, signed forms
// checked by the fake with a key pair made here, downloads, and that no
// reply is left behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "FakeFileContent.h"
#include "FakeRestServer.h"
#include "TestRsaKey.h"
#include "common/Constants.h"
#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/crypto/CryptoUtils.h"
#include "models/kavu/HttpClient.h"
#include "models/kavu/KavuTypes.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/singer/SingerCenter.h"
#include "NetworkTestSupport.h"
#include "server/OpenApiVerifier.h"
#include "support/ProcessMemory.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;

namespace {

// An upper bound only: the waits end as soon as their condition holds, so a large value costs time
// only when a test fails.
constexpr int kWaitMs = 30000;
const char kAppSetting[] = "app_setting";

// Splits at the first '=' only, so a value may contain more of them. The pairs land in a sorted
// map, which means that the order on the wire is lost and a repeated key keeps its last value.
// Only values are decoded, not keys. An empty body gives one entry with an empty key, so looking
// up "sign" in it yields an empty string.
QMap<QString, QString> DecodeForm(const QString& body) {
    QMap<QString, QString> form;
    for (const QString& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // '+' must become a blank before the percent decoding. "a%2Bb+c" gives "a+b c"; in the
        // opposite order the decoded plus would turn into a blank too, and a Base64 signature
        // would be damaged.
        QByteArray value = pair.mid(equals + 1).toUtf8().replace('+', ' ');
        form.insert(pair.left(equals), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return form;
}

// A request without headers gives an empty object, so lookups return undefined values instead of
// failing.
QJsonObject Header(const QJsonValue& request) {
    return request.toObject().value("headers").toObject();
}

// Every log line of the process while installed (any thread).
QMutex g_log_mutex;
QStringList g_log;
// The handler that was in place before the capture. Lines are passed on to it, and it is installed
// again afterwards.
QtMessageHandler g_previous_handler = nullptr;

void CaptureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        // The inner block releases the lock before the line is passed on, so the previous handler
        // does not run while other logging threads wait for the mutex.
        QMutexLocker lock(&g_log_mutex);
        g_log << message;
    }
    g_previous_handler(type, context, message);
}

}  // namespace

// One server, one hub and one provider serve the whole run. A test emits a request signal on the
// hub, the provider handles it on the network thread and calls the fake server, and the reply
// signal comes back through the catcher. Since that last step is queued, a test sees a reply only
// while it runs the event loop, as WaitFor() does. State that a test changes in the provider or
// the settings outlives the test, which is why tests put their values back.
class TestNetworkProvider : public QObject {
    Q_OBJECT

private:
    // Holds the key pair, the settings and the downloaded files of the run.
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    test::FakeAccount account_;
    std::unique_ptr<test::ReplyCatcher> replies_;
    ModelProvider* hub_ = nullptr;
    // Set by the factory given to Init(). It is kept to change time-outs and budgets that the
    // hub's signals do not offer.
    NetworkProvider* provider_ = nullptr;

    QString KeyPath() const { return dir_.filePath(QStringLiteral("open_api_private.pem")); }
    void SetSetting(const QString& key, const QString& value) {
        // The temporary byte array lives until the end of the full expression, so the pointer is
        // valid for the duration of the call.
        hub_->SetValue(kAppSetting, key.toUtf8().constData(), value);
    }
    // Counts the replies since the last Clear(), not since this call. To wait for a second reply
    // of the same name, ask for 2: asking for 1 would return at once because of the first.
    // qWaitFor runs the event loop, without which no queued reply would be delivered.
    bool WaitFor(const QString& name, int count = 1, int timeout_ms = kWaitMs) {
        return QTest::qWaitFor([&] { return replies_->Count(name) >= count; }, timeout_ms);
    }

private slots:
    // The order matters. The key pair comes first because the server loads its public half, the
    // server must be started before its address can be stored, and the settings must be stored
    // before Init() brings up the provider that reads them.
    void initTestCase() {
        // This version is expected again in the common headers and in the device record of the
        // signed forms.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
        const QString public_key = dir_.filePath(QStringLiteral("open_api_public.pem"));
        QVERIFY(fake::WriteTestRsaKeyPair(KeyPath(), public_key));
        server_ = std::make_unique<FakeRestServer>(FakeRestServer::Options{QString(), QString(), public_key});
        QVERIFY(server_->Start());

        // The settings exist before the network thread reads them at start.
        {
            // The block ends this object before the hub opens its own settings over the same
            // directory.
            LocalProvider settings(dir_.path());
            settings.SetValue(kAppSetting, SETTING_SERVER_BASE_URL.toUtf8().constData(), server_->BaseUrl());
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_BASE_URL.toUtf8().constData(), server_->BaseUrl());
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_CLIENT_ID.toUtf8().constData(),
                              QStringLiteral("0123456789abcdef0123456789abcdef"));
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_CLIENT_SECRET.toUtf8().constData(),
                              QStringLiteral("fedcba9876543210fedcba9876543210"));
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_KEY_FILE.toUtf8().constData(), KeyPath());
            // Comes back as the deviceId of the signed forms.
            settings.SetValue(kAppSetting, "app_setting_unique_code", QStringLiteral("install-1"));
        }
        hub_ = ModelProvider::GetInstance();
        // Connected before the account's watcher. Qt calls slots in the order of their connection,
        // so for one reply the event is posted to this thread first and the account's record is
        // written after it. Tests that compare account events after a refresh reply therefore wait
        // for them.
        replies_ = std::make_unique<test::ReplyCatcher>(hub_);
        account_.WatchReplies(hub_);
        SingerCenter::GetInstance();  // the catalogue lives on this thread
        const NetworkProvider::Services services = account_.Services();
        hub_->Init({test::SettingsIn(dir_.path()),
                    {ModelProvider::PROVIDER_NETWORK, true, [services, this] {
                         provider_ = new NetworkProvider(services);
                         return provider_;
                     }}});
    }

    // Runs before each test function and each data row. Scripts, recorded requests and replies
    // start empty, so at(0) in a test means the first request of that very row. The account starts
    // logged in with "tok-1".
    void init() {
        QVERIFY(server_->Reset());
        replies_->Clear();
        account_.Reset(QStringLiteral("tok-1"), true);
    }

    void cleanupTestCase() {
        // The providers go before the server, so no call is still running against a server that
        // has been destroyed.
        QVERIFY(test::ReleaseProviders(*hub_));
        server_.reset();
    }

    // ---- the frame ---------------------------------------------------------

    void commonHeadersOnEveryServerCall() {
        emit hub_->SnReqCheckUpdateVersionByNet();
        emit hub_->SnReqInternalRenderingServerByNet();
        QVERIFY(WaitFor("update_ok"));
        QVERIFY(WaitFor("servers_ok"));
        const QJsonObject update = Header(server_->Requests("/version/update").at(0));
        const QJsonObject servers = Header(server_->Requests("/admin/user/singer").at(0));
        QCOMPARE(update.value("partnerid").toString(), QStringLiteral("123"));
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(update.value("traceid").toString())
                    .hasMatch());
        // Two different calls carry the same trace id: it belongs to the provider, not to the
        // single request.
        QCOMPARE(servers.value("traceid"), update.value("traceid"));
        QCOMPARE(update.value("traceid").toString(), NetworkProvider::TraceId());
        QCOMPARE(update.value("application-version-code").toString(), QStringLiteral("17"));
        QCOMPARE(update.value("application-version-name").toString(), QStringLiteral("3.1.4"));
        QCOMPARE(update.value("architecture-abi").toString(), QSysInfo::currentCpuArchitecture());
        QCOMPARE(update.value("platform-with-version").toString(), QSysInfo::prettyProductName());
        QCOMPARE(update.value("authorization").toString(), QStringLiteral("Bearer tok-1"));

        // Nobody logged in: the bearer is empty (the fake trims the blank).
        account_.Reset(QString(), false);
        emit hub_->SnReqCheckUpdateVersionByNet();
        // The first update reply is still in the list, so the second one is awaited with a count
        // of 2.
        QVERIFY(WaitFor("update_ok", 2));
        QCOMPARE(Header(server_->Requests("/version/update").at(1)).value("authorization").toString(),
                 QStringLiteral("Bearer"));
    }

    void updateCheck_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("default") << QJsonObject() << true;
        QTest::newRow("500") << QJsonObject{{"status", 500}} << false;
        QTest::newRow("missing fields") << QJsonObject{{"body_mode", "missing"}} << false;
        QTest::newRow("wrong types") << QJsonObject{{"body_mode", "wrong_types"}} << false;
        QTest::newRow("not an object") << QJsonObject{{"body_mode", "non_object"}} << false;
        QTest::newRow("garbage") << QJsonObject{{"body_mode", "garbage"}} << false;
        QTest::newRow("closed") << QJsonObject{{"close", true}} << false;
        // Bodies past the reply limit: refused before reading, or as they pass it.
        QTest::newRow("4 GiB announced") << QJsonObject{{"stream_bytes", 4294967296.0}} << false;
        QTest::newRow("endless chunked") << QJsonObject{{"chunked", true}} << false;
        // The smallest size that has to be refused; the limit itself is not the failing case.
        QTest::newRow("one byte past the limit")
            << QJsonObject{{"stream_bytes", double(NetworkProvider::kJsonReplyLimitBytes + 1)}} << false;
    }
    void updateCheck() {
        QFETCH(QJsonObject, script);
        QFETCH(bool, succeeds);
        // An empty script stands for the fake's normal answer. The rows leave out the path, which
        // is added here.
        if (!script.isEmpty()) {
            script.insert("path", "/version/update");
            QVERIFY(server_->Script(script));
        }
        if (!succeeds) {
        }
        emit hub_->SnReqCheckUpdateVersionByNet();
        // Waits for a reply of either kind, so an unexpected outcome fails in the comparison below
        // at once and not after the full waiting time.
        QVERIFY(QTest::qWaitFor([&] { return !replies_->replies.isEmpty(); }, kWaitMs));
        if (succeeds) {
            const auto info = replies_->Last("update_ok").value(0).value<std::shared_ptr<AppVersionInfo>>();
            QVERIFY(info);
            QCOMPARE(info->GetBuildId(), 0);
            QCOMPARE(info->GetName(), QStringLiteral("Vynoa 3.1.4"));
        } else {
            // The whole list is compared, so neither a success reply nor a second failure may be
            // among the replies. Bad status, unusable body and closed connection end in the same
            // text.
            QCOMPARE(replies_->Names(), QStringList({"update_fail"}));
            QCOMPARE(replies_->Last("update_fail").value(0).toString(), QStringLiteral("无法获取升级信息"));
        }
    }

    // 5 s time-outs: the update check and an account call, side by side.
    void timeouts() {
        // The fake would answer after 9 s and the first wait below gives up after 8 s, so a
        // failure seen in that wait comes from the client's own time-out and not from the server.
        QVERIFY(server_->Script({{"path", "/version/update"}, {"delay_ms", 9000}}));
        QVERIFY(server_->Script({{"path", "/account/refresh"}, {"delay_ms", 9000}}));
        emit hub_->SnReqCheckUpdateVersionByNet();
        emit hub_->SnReqRefreshAFToken(false, true);
        QVERIFY(WaitFor("update_fail", 1, 8000));
        QVERIFY(WaitFor("refresh_fail", 1, 8000));
        QCOMPARE(replies_->Last("refresh_fail"), QVariantList({true, QStringLiteral("登录失败，请检查网络～")}));
        // The account's record of the reply is written on the network thread
        // just after the reply is posted here: waited for, not assumed.
        QTRY_COMPARE_WITH_TIMEOUT(account_.Events(),
                                  QStringList({"refreshing", "refreshed", "fail:1:登录失败，请检查网络～"}), kWaitMs);
    }

    // ---- account refresh -----------------------------------------------------

    void accountRefresh_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<bool>("accepts_login_data");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QStringList>("events");
        // The refreshing flag is lowered before the login data are parsed, and the reply follows
        // once the account has taken them.
        QTest::newRow("ok") << QJsonObject() << true << true
                            << QStringList{"refreshing", "refreshed", "parse", "ok:1"};
        // The server's answer is good here; it is the account that returns false. The outcome is a
        // failure reply without a logout.
        QTest::newRow("login data refused") << QJsonObject() << false << false
                                            << QStringList{"refreshing", "refreshed", "parse",
                                                           "fail:0:数据解析错误， 请稍后重试~"};
        // 400 and 401 log the user out. In these chains "logout" takes the place of "refreshed":
        // the flag is not lowered by a call of its own.
        QTest::newRow("400") << QJsonObject{{"status", 400}} << true << true
                             << QStringList{"refreshing", "logout", "fail:1:账号已过期，请重新登录～"};
        QTest::newRow("401") << QJsonObject{{"status", 401}} << true << false
                             << QStringList{"refreshing", "logout", "fail:0:账号已过期，请重新登录～"};
        // 403 logs out as well, but its reply has an empty text, and the blacklist notice comes
        // after the reply.
        QTest::newRow("403") << QJsonObject{{"status", 403}} << true << true
                             << QStringList{"refreshing", "logout", "fail:1:", "blacklisted"};
        // A server error is no verdict on the token: the flag is lowered, the user stays logged in
        // and only the failure is told.
        QTest::newRow("500") << QJsonObject{{"status", 500}} << true << true
                             << QStringList{"refreshing", "refreshed", "fail:1:登录失败，请重试～"};
        QTest::newRow("no answer") << QJsonObject{{"close", true}} << true << false
                                   << QStringList{"refreshing", "refreshed", "fail:0:登录失败，请检查网络～"};
        // A body past the reply limit fails like a network failure: the user
        // stays logged in with the tokens held, whatever the status.
        QTest::newRow("4 GiB announced") << QJsonObject{{"stream_bytes", 4294967296.0}} << true << true
                                         << QStringList{"refreshing", "refreshed", "fail:1:登录失败，请检查网络～"};
        QTest::newRow("endless chunked") << QJsonObject{{"chunked", true}} << true << true
                                         << QStringList{"refreshing", "refreshed", "fail:1:登录失败，请检查网络～"};
        QTest::newRow("401 with an endless body")
            << QJsonObject{{"status", 401}, {"chunked", true}} << true << false
            << QStringList{"refreshing", "refreshed", "fail:0:登录失败，请检查网络～"};
    }
    void accountRefresh() {
        QFETCH(QJsonObject, script);
        QFETCH(bool, accepts_login_data);
        QFETCH(bool, user);
        QFETCH(QStringList, events);
        // The token differs from the one set in init(), so the header check below shows that it is
        // read from the account when the call is made.
        account_.Reset(QStringLiteral("tok-2"), true, accepts_login_data);
        if (!script.isEmpty()) {
            script.insert("path", "/account/refresh");
            QVERIFY(server_->Script(script));
        }
        emit hub_->SnReqRefreshAFToken(false, user);
        QVERIFY(QTest::qWaitFor([&] { return account_.Events().size() >= events.size(); }, kWaitMs));
        // The wait above ends once enough events are there. This short extra time lets a surplus
        // event arrive, so that the comparison can catch it.
        QTest::qWait(50);
        QCOMPARE(account_.Events(), events);
        const QJsonArray sent = server_->Requests("/account/refresh");
        // At least one, not exactly one: a connection closed without an answer may lead the
        // network layer to send the request again.
        QVERIFY(sent.size() >= 1);
        QCOMPARE(Header(sent.at(0)).value("authorization").toString(), QStringLiteral("Bearer tok-2"));
        // The account must have received the server's body itself, with the refresh token in it.
        if (events.contains("parse")) {
            QCOMPARE(QJsonDocument::fromJson(account_.Parsed().toUtf8()).object().value("refresh_token").toString(),
                     QStringLiteral("fake-refresh-token"));
        }
        // With neither new login data nor a logout, the token held before the call has to be there
        // unchanged.
        if (!events.contains("parse") && !events.contains("logout")) {
            QCOMPARE(account_.Token(), QStringLiteral("tok-2"));
        }
    }

    // A call carrying the token follows a redirect to its own origin only:
    // sent to another port, the refresh fails as a network failure and the
    // other server never sees the token. A public picture still follows.
    void credentialsStayWithTheirOrigin() {
        // A second server on another port. That makes it another origin although the host is the
        // same.
        FakeRestServer other;
        QVERIFY(other.Start());
        QVERIFY(server_->Script(
            {{"path", "/account/refresh"}, {"times", 1}, {"redirect", other.BaseUrl() + "/account/refresh"}}));
        QVERIFY(server_->Script(
            {{"path", "/version/update"}, {"times", 1}, {"redirect", other.BaseUrl() + "/version/update"}}));
        emit hub_->SnReqRefreshAFToken(false, true);
        emit hub_->SnReqCheckUpdateVersionByNet();
        QVERIFY(WaitFor("refresh_fail"));
        QVERIFY(WaitFor("update_fail"));
        QCOMPARE(replies_->Last("refresh_fail"), QVariantList({true, QStringLiteral("登录失败，请检查网络～")}));
        QCOMPARE(account_.Token(), QStringLiteral("tok-1"));
        // Stronger than a check of headers: the other server was not contacted at all, so neither
        // call was repeated there without its token.
        QCOMPARE(other.Requests().size(), 0);

        // The same origin is followed.
        QVERIFY(server_->Script({{"path", "/admin/user/singer"}, {"redirect", server_->BaseUrl() + "/version/update"}}));
        emit hub_->SnReqInternalRenderingServerByNet();
        QVERIFY(WaitFor("servers_fail"));  // the update reply has no "servers"
        QCOMPARE(replies_->Last("servers_fail").value(0).toString(), QStringLiteral("解析数据失败"));
        // Within the same origin the token goes along with the redirected call.
        QCOMPARE(Header(server_->Requests("/version/update").last()).value("authorization").toString(),
                 QStringLiteral("Bearer tok-1"));

        const QString url = server_->BaseUrl() + "/files/moved.png";
        QVERIFY(server_->Script({{"path", "/files/moved.png"}, {"redirect", other.BaseUrl() + "/images/head.png"}}));
        emit hub_->SnReqDownloadFileByNet(url, dir_.filePath("moved.png"), NetworkProvider::DOWNLOAD_USER_AVATAR, "p");
        QVERIFY(WaitFor("download_ok"));
        QVERIFY(other.Requests("/images/head.png").size() >= 1);
        // The picture's request did reach the other server, but without any authorization header.
        for (const QJsonValue& request : other.Requests()) {
            QVERIFY(!Header(request).contains("authorization"));
        }
    }

    // A call stopped before any of its answer came leaves the other calls to
    // that server working. Here the chat's time-out stops a 401 whose endless
    // body comes as fast as the socket takes it: Qt reads a 401 body whole
    // before it tells anything, and the connection set it runs on stays busy
    // with it. The calls right after all succeed; once the flood ends, that
    // connection set is let go.
    void callsAfterAStoppedEndlessReply() {
        QVERIFY(server_->Script(
            {{"path", "/chatter/chat"}, {"status", 401}, {"chunked", true}, {"times", 1}}));
        // Shortened so that the test need not sit out the normal time-out of a chat.
        provider_->SetChatReplyTimeoutMs(1000);
        ChatRequestInfo info;
        info.SetChatter(QStringLiteral("fake-chatter"));
        info.SetText(QStringLiteral("你好"));
        emit hub_->SnReqChatGetReplyByNet(QStringLiteral("x"), info);
        // The result is stored and checked only after the time-out has been put back. A failing
        // QVERIFY leaves the function at once, and the following tests would then run with 1000
        // ms.
        const bool stopped = WaitFor("chat_fail");
        provider_->SetChatReplyTimeoutMs(NetworkProvider::kChatReplyTimeoutMs);
        QVERIFY(stopped);
        QCOMPARE(replies_->Last("chat_fail"), QVariantList({QStringLiteral("回复超时，请稍后重试~")}));

        constexpr int kCalls = 3;
        // Nine calls of three kinds, and a refresh after them, are sent while the stopped answer
        // may still be pouring in.
        for (int i = 0; i < kCalls; ++i) {
            emit hub_->SnReqCheckUpdateVersionByNet();
            emit hub_->SnReqInternalRenderingServerByNet();
            emit hub_->SnReqChatGetReplyByNet(QStringLiteral("x"), info);
        }
        emit hub_->SnReqRefreshAFToken(false, true);
        QVERIFY(WaitFor("update_ok", kCalls));
        QVERIFY(WaitFor("servers_ok", kCalls));
        QVERIFY(WaitFor("chat_ok", kCalls));
        QVERIFY(WaitFor("refresh_ok"));
        QCOMPARE(replies_->Count("update_fail"), 0);
        QCOMPARE(replies_->Count("servers_fail"), 0);
        // The one failure is the stopped chat from above; the three later chats added none.
        QCOMPARE(replies_->Count("chat_fail"), 1);

        QVERIFY(server_->Reset());  // ends the flood
        Kavu::HttpClient* client = Kavu::HttpClient::instance();
        // Starts at a value that no count can have, so only a number really read from the client
        // can end the wait.
        int retired = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The count is read on the client's own thread. The blocking call returns after
                // the lambda has run, so writing to a local variable by reference is sound. It
                // must not be used from the client's thread itself, where it would wait for itself
                // forever.
                QMetaObject::invokeMethod(
                    client, [&] { retired = client->retiredTransportCount(); }, Qt::BlockingQueuedConnection);
                return retired == 0;
            },
            kWaitMs));
    }

    void refreshWithoutTokenSendsNothing() {
        account_.Reset(QString(), false);
        emit hub_->SnReqRefreshAFToken(true, true);
        QVERIFY(WaitFor("refresh_fail"));
        // The account's record is written just after the reply was posted to this thread, so it is
        // polled and not compared at once. Without a token the call ends in a logout, not in a
        // plain failure.
        QTRY_COMPARE_WITH_TIMEOUT(account_.Events(),
                                  QStringList({"refreshing", "logout", "fail:1:登录失败，请稍后重试～"}), kWaitMs);
        QCOMPARE(server_->Requests().size(), 0);
    }

    void musicRefreshWithoutForce() {
        emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(false, true);
        QVERIFY(WaitFor("refresh_ok"));
        QCOMPARE(replies_->Last("refresh_ok"), QVariantList({true}));

        // Logged out: nothing to do, and no refreshing flag left raised.
        account_.Reset(QString(), false);
        replies_->Clear();
        emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(false, true);
        emit hub_->SnReqCheckUpdateVersionByNet();  // queued behind it: a marker
        QVERIFY(WaitFor("update_ok"));
        // Both signals are handled in order on the network thread, so a reply of the first call
        // would stand in front of the marker's. Only the marker's is there.
        QCOMPARE(replies_->Names(), QStringList({"update_ok"}));
        QVERIFY(account_.Events().isEmpty());
        // The count runs from init(). The single request is the marker's, so the refresh that
        // succeeded above while logged in was answered without asking the server at all.
        QCOMPARE(server_->Requests().size(), 1);
    }

    void musicRefreshChain_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("events");
        const QString refresh = "/openapi/music/basic/user/oauth2/token/refresh/v2";
        const QString info = "/openapi/music/basic/user/info/bytoken/get/v2";
        // A complete chain takes three steps: the music service's token refresh, its user info,
        // then the union login on the own server. The "requests" column says how many of them are
        // reached before the chain stops.
        QTest::newRow("ok") << QString() << QJsonObject() << 3
                            << QStringList{"refreshing", "refreshed", "parse", "ok:0"};
        // The answer arrives with a normal status but a refusing code in its body. That ends the
        // login, whereas the closed connection in the next row leaves it alone.
        QTest::newRow("token refresh refused") << refresh << QJsonObject{{"body", R"({"code": 401})"}} << 1
                                               << QStringList{"refreshing", "logout", "fail:0:登录失败，请稍后重试～"};
        QTest::newRow("token refresh without answer")
            << refresh << QJsonObject{{"close", true}} << 1
            << QStringList{"refreshing", "refreshed", "fail:0:登录失败，请稍后重试～"};
        // The code must be a number. The text "200" is refused like an error code and logs the
        // user out in the second step.
        QTest::newRow("code as text") << info << QJsonObject{{"body", R"({"code": "200", "data": {}})"}} << 2
                                      << QStringList{"refreshing", "logout", "fail:0:登录失败，请稍后重试～"};
        // A failing HTTP status in the second step is treated like a network failure: no logout.
        QTest::newRow("user info 500") << info << QJsonObject{{"status", 500}} << 2
                                       << QStringList{"refreshing", "refreshed", "fail:0:登录失败，请稍后重试～"};
        // The last step follows the rules of the account refresh, including its text for an
        // expired login.
        QTest::newRow("union login 401") << "/union/login" << QJsonObject{{"status", 401}} << 3
                                         << QStringList{"refreshing", "logout", "fail:0:账号已过期，请重新登录～"};
    }
    void musicRefreshChain() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, script);
        QFETCH(int, requests);
        QFETCH(QStringList, events);
        // The account is logged out with no token. The chain runs nevertheless, because the
        // request below is forced.
        account_.Reset(QString(), false);
        if (!path.isEmpty()) {
            script.insert("path", path);
            QVERIFY(server_->Script(script));
        }
        emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(true, false);
        QVERIFY(QTest::qWaitFor([&] { return account_.Events().size() >= events.size(); }, kWaitMs));
        QTest::qWait(50);
        QCOMPARE(account_.Events(), events);
        // One request per step reached (a connection closed without answer
        // may make the network layer send its request again).
        QJsonArray sent;
        for (const QJsonValue& request : server_->Requests()) {
            // Neighbouring requests to the same path are folded into one. Two sends of the token
            // refresh count as one step, while refresh, info and login remain three.
            if (sent.isEmpty() || sent.last().toObject().value("path") != request.toObject().value("path")) {
                sent.append(request);
            }
        }
        QCOMPARE(sent.size(), requests);

        // Each signed step passed the fake's signature check, or the chain
        // would have stopped there.
        const QJsonObject first = sent.at(0).toObject();
        QCOMPARE(first.value("path").toString(), "/openapi/music/basic/user/oauth2/token/refresh/v2");
        const QMap<QString, QString> form = DecodeForm(first.value("body").toString());
        // The exact text is compared: compact JSON with its keys in alphabetical order, because
        // the signature covers these very characters.
        QCOMPARE(form.value("bizContent"),
                 R"({"clientId":"0123456789abcdef0123456789abcdef","clientSecret":"fedcba9876543210fedcba9876543210"})");
        // The own server's bearer token must not go out with a call of the music service.
        QVERIFY(!Header(first).contains("authorization"));
        if (requests >= 2) {
            // The user info step has no parameters, and sends an empty object rather than leaving
            // the field out.
            QCOMPARE(DecodeForm(sent.at(1).toObject().value("body").toString()).value("bizContent"), "{}");
        }
        // The third step goes to the own server and looks different: plain JSON instead of a
        // signed form, with the common headers.
        if (requests == 3) {
            const QJsonObject union_login = sent.at(2).toObject();
            QCOMPARE(union_login.value("path").toString(), "/union/login");
            QCOMPARE(union_login.value("method").toString(), "POST");
            QCOMPARE(Header(union_login).value("content-type").toString(), "application/json");
            QCOMPARE(Header(union_login).value("partnerid").toString(), "123");
            QCOMPARE(QJsonDocument::fromJson(union_login.value("body").toString().toUtf8()).object(), QJsonObject());
        }
    }

    // ---- open API ------------------------------------------------------------

    void signedFormOnTheWire() {
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
        QVERIFY(WaitFor("anonymous_ok"));
        QCOMPARE(replies_->Last("anonymous_ok"), QVariantList({QStringLiteral("fake-anonymous-token")}));
        const QJsonObject sent = server_->Requests().at(0).toObject();
        const QString body = sent.value("body").toString();
        const QMap<QString, QString> form = DecodeForm(body);
        // The map sorts its keys, so this checks which fields are there and not their order on the
        // wire. There is no accessToken, since an anonymous login has none yet.
        QCOMPARE(form.keys(), QStringList({"appId", "bizContent", "device", "sign", "signType", "timestamp"}));
        QCOMPARE(form.value("appId"), "0123456789abcdef0123456789abcdef");
        QCOMPARE(form.value("signType"), "RSA_SHA256");
        // Thirteen digits is the length of a present-day Unix time in milliseconds; in seconds it
        // would have ten.
        QVERIFY(QRegularExpression("^\\d{13}$").match(form.value("timestamp")).hasMatch());
        QCOMPARE(form.value("bizContent"), R"({"clientId":"0123456789abcdef0123456789abcdef"})");
        // 344 Base64 characters with two '=' at the end are 86 groups of three bytes less two, so
        // 256 bytes: the signature length of a 2048-bit RSA key.
        QCOMPARE(form.value("sign").size(), 344);
        QVERIFY(form.value("sign").endsWith("=="));
        // The raw body is searched because DecodeForm() has already undone the escaping that is
        // being checked here.
        const QRegularExpressionMatch raw_sign = QRegularExpression("(?:^|&)sign=([^&]*)").match(body);
        QVERIFY(raw_sign.hasMatch());
        QVERIFY(raw_sign.captured(1).endsWith("%3D%3D"));
        // No '+', '/' or '=' may stand unescaped in the value, as a plus would be read as a blank
        // by a form decoder. Escapes have to use upper-case hex digits: "%2B" passes, "%2b" does
        // not.
        QVERIFY(!raw_sign.captured(1).contains(QRegularExpression("[+/=]|%[0-9A-F][a-f]|%[a-f]")));
        const QJsonObject device = QJsonDocument::fromJson(form.value("device").toUtf8()).object();
        // QJsonObject returns its keys sorted, so the list gives the exact set of fields and
        // nothing about their order.
        QCOMPARE(device.keys(), QStringList({"appVer", "brand", "channel", "clientIp", "deviceId", "deviceType",
                                             "model", "os", "osVer"}));
        QCOMPARE(device.value("deviceId").toString(), "install-1");
        QCOMPARE(device.value("appVer").toString(), "3.1.4");
        QVERIFY(device.value("clientIp").toString() != "0.0.0.0");
        // Neither the own server's headers nor its token go to the music service.
        QVERIFY(!Header(sent).contains("partnerid"));
        QVERIFY(!Header(sent).contains("authorization"));

        // What the fake checked, checked here too.
        fake::OpenApiVerifier verifier;
        QVERIFY(verifier.Load(KeyPath()));
        QVERIFY(verifier.Verify(form));
        // The signed text is joined in key order, and without an access token "appId" is the first
        // key.
        QVERIFY(fake::OpenApiVerifier::SignContent(form).startsWith("appId="));
    }

    void qrLogin() {
        emit hub_->SnReqOpenMusicGetQRCodeByNet(QStringLiteral("temp-1"));
        QVERIFY(WaitFor("qrcode_ok"));
        // The second argument of the reply is the key with which the login is polled afterwards.
        QCOMPARE(replies_->Last("qrcode_ok").value(1).toString(), QStringLiteral("fake-uni-key"));
        const QMap<QString, QString> key_form = DecodeForm(server_->Requests().at(0).toObject().value("body").toString());
        QCOMPARE(key_form.value("accessToken"), "temp-1");
        QCOMPARE(key_form.value("bizContent"), R"({"expiredKey":"300","type":2})");
        // With an access token in the form, the signed text begins with it: "accessToken" sorts
        // before "appId" because 'c' comes before 'p'.
        QVERIFY(fake::OpenApiVerifier::SignContent(key_form).startsWith("accessToken=temp-1&appId="));

        // One poll after the other: the fake answers in the order requests
        // arrive, and two sent at once may arrive on two connections in
        // either order.
        QVERIFY(server_->ScriptQr({801, 803}));
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("temp-1"), QStringLiteral("fake-uni-key"));
        QVERIFY(WaitFor("qr_result", 1));
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("temp-1"), QStringLiteral("fake-uni-key"));
        QVERIFY(WaitFor("qr_result", 2));
        // Index 0 is the QR code's own reply, so the two polls stand at 1 and 2. mid(1) drops the
        // short name in front of the arguments.
        QCOMPARE(replies_->replies.at(1).mid(1), QVariantList({QStringLiteral("等待扫码"), 801}));
        QCOMPARE(replies_->replies.at(2).mid(1), QVariantList({QStringLiteral("授权登录成功"), 803}));
        const QMap<QString, QString> result_form =
            DecodeForm(server_->Requests("/openapi/music/basic/oauth2/device/login/qrcode/get").at(0).toObject()
                           .value("body").toString());
        QCOMPARE(result_form.value("bizContent"),
                 R"({"clientId":"0123456789abcdef0123456789abcdef","key":"fake-uni-key"})");
        // The music service's refresh token is kept, encrypted.
        const QString stored = hub_->GetStringValue("account", "account_openmusic_refresh_token", QString());
        // The stored text has to go through DecryptString() to give the token, so the setting does
        // not hold it in the clear.
        QCOMPARE(CryptoUtils::DecryptString(stored), QStringLiteral("fake-openmusic-refresh-token"));
    }

    void qrFailures() {
        const QString result = "/openapi/music/basic/oauth2/device/login/qrcode/get";
        // The request itself succeeds and only the code inside the body is a refusal. Such a poll
        // is answered, with an empty text and the status 800.
        QVERIFY(server_->Script({{"path", result}, {"body", R"({"code": 500})"}, {"times", 1}}));
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("t"), QStringLiteral("k"));
        QVERIFY(WaitFor("qr_result"));
        QCOMPARE(replies_->Last("qr_result"), QVariantList({QString(), 800}));

        // A failed request answers nothing (its log line only).
        QVERIFY(server_->Script({{"path", result}, {"status", 502}}));
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("t"), QStringLiteral("k"));
        // First the failing request must have reached the server. Only then does the marker sent
        // afterwards show that its failure had time to produce a reply.
        QVERIFY(QTest::qWaitFor([&] { return server_->Requests(result).size() == 2; }, kWaitMs));
        emit hub_->SnReqCheckUpdateVersionByNet();  // a marker behind it
        QVERIFY(WaitFor("update_ok"));
        // Still the one reply of the first poll.
        QCOMPARE(replies_->Count("qr_result"), 1);

        const QString anonymous = "/openapi/music/basic/oauth2/login/anonymous";
        // Two scripts for one path, valid once each, are used up in the order they were given: the
        // first call gets the incomplete body, the second the status 500.
        QVERIFY(server_->Script({{"path", anonymous}, {"body_mode", "missing"}, {"times", 1}}));
        QVERIFY(server_->Script({{"path", anonymous}, {"status", 500}, {"times", 1}}));
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
        QVERIFY(WaitFor("qr_fail"));
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
        QVERIFY(WaitFor("qr_fail", 2));
        // The last but one reply belongs to the incomplete body and asks the user to try again;
        // the last belongs to the failed request and points to the network instead.
        QCOMPARE(replies_->replies.at(replies_->replies.size() - 2).mid(1),
                 QVariantList({QStringLiteral("获取失败，请稍后重试~")}));
        QCOMPARE(replies_->Last("qr_fail"), QVariantList({QStringLiteral("获取失败，请检查您的网络~")}));
    }

    // Without its credentials (or with a key that cannot sign) a signed call
    // sends nothing and answers the operation's refusal, logging nobody out.
    void signedCallsNeedTheirSettings_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("no client id") << SETTING_MUSIC_API_CLIENT_ID << QString();
        QTest::newRow("no key file") << SETTING_MUSIC_API_KEY_FILE << QString();
        QTest::newRow("key file missing") << SETTING_MUSIC_API_KEY_FILE << "/nonexistent/key.pem";
        // The settings file exists and can be read but contains no key, so this row gets past
        // opening the file and fails at using it.
        QTest::newRow("not a key") << SETTING_MUSIC_API_KEY_FILE << dir_.filePath("setting.ini");
        QTest::newRow("no secret") << SETTING_MUSIC_API_CLIENT_SECRET << QString();
    }
    void signedCallsNeedTheirSettings() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Remembered so that the setting can be put back; the whole run shares one hub.
        const QString kept = hub_->GetStringValue(kAppSetting, key.toUtf8().constData(), QString());
        SetSetting(key, value);
        account_.Reset(QString(), false);
        // The secret goes only into the content of the token refresh. Without it the anonymous
        // login and the QR poll still work, which the two branches below tell apart.
        const bool only_secret = key == SETTING_MUSIC_API_CLIENT_SECRET;
        emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(true, true);
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("t"), QStringLiteral("k"));
        emit hub_->SnReqCheckUpdateVersionByNet();  // a marker behind them
        QVERIFY(WaitFor("update_ok"));
        // Put back before the comparisons, which leave the function as soon as one fails.
        SetSetting(key, kept);
        // The forced refresh raises and lowers its flag and reports a failure, with no logout: a
        // setting that cannot be used says nothing about the user's login.
        QCOMPARE(account_.Events(), QStringList({"refreshing", "refreshed", "fail:1:登录失败，请稍后重试～"}));
        QCOMPARE(replies_->Count("refresh_fail"), 1);
        if (only_secret) {  // the secret is needed by the token refresh only
            QVERIFY(WaitFor("anonymous_ok"));
            QVERIFY(WaitFor("qr_result"));
            QCOMPARE(replies_->Count("qr_result"), 1);
            // The anonymous login, the QR poll and the marker. The token refresh sent nothing.
            QCOMPARE(server_->Requests().size(), 3);
        } else {
            QCOMPARE(replies_->Last("qr_fail"), QVariantList({QStringLiteral("获取失败，请稍后重试~")}));
            // A poll that cannot be signed gives no reply, like a poll whose request failed.
            QCOMPARE(replies_->Count("qr_result"), 0);
            // Only the marker's request: none of the three signed calls got as far as sending.
            QCOMPARE(server_->Requests().size(), 1);
        }
    }

    void signingPieces() {
        QCOMPARE(NetworkProvider::MapToJsonString({}), QStringLiteral("{}"));
        // The keys come out sorted and without blanks, whatever the order in which they were
        // given. Signer and checker then arrive at the same text.
        QCOMPARE(NetworkProvider::MapToJsonString({{"b", 1}, {"a", "x"}}), QStringLiteral(R"({"a":"x","b":1})"));
        QCOMPARE(NetworkProvider::JoinSignContent({}), QString());
        // The keys are sorted by character code, so "B" comes before "a" and "b". Values are taken
        // as they are: the '&' in "x&y" is not escaped in the text to be signed.
        QCOMPARE(NetworkProvider::JoinSignContent({{"b", "2"}, {"B", "1"}, {"a", "x&y"}}),
                 QStringLiteral("B=1&a=x&y&b=2"));
        QFile key_file(KeyPath());
        QVERIFY(key_file.open(QIODevice::ReadOnly));
        const QByteArray pem = key_file.readAll();
        const QString signature = NetworkProvider::RsaSha256SignBase64(pem, "appId=x");
        QCOMPARE(signature.size(), 344);
        // A key that cannot be read gives an empty signature. Callers need to check for it before
        // they send a form.
        QVERIFY(NetworkProvider::RsaSha256SignBase64("not a key", "appId=x").isEmpty());
        fake::OpenApiVerifier verifier;
        QVERIFY(verifier.Load(KeyPath()));
        QVERIFY(verifier.Verify({{"appId", "x"}, {"sign", signature}}));
        // The same signature over a changed value has to fail; otherwise the verifier's approval
        // elsewhere in these tests would prove nothing.
        QVERIFY(!verifier.Verify({{"appId", "y"}, {"sign", signature}}));
    }

    // ---- server operations ----------------------------------------------------

    void chat() {
        ChatRequestInfo info;
        info.SetChatter(QStringLiteral("fake-chatter"));
        info.SetText(QStringLiteral("唱首歌吧"));
        // The id names no singer of the catalogue, and the reply is delivered all the same, only
        // without the picture path and chatter id that are checked below.
        emit hub_->SnReqChatGetReplyByNet(QStringLiteral("no-such-singer"), info);
        QVERIFY(WaitFor("chat_ok"));
        const auto chat = replies_->Last("chat_ok").value(0).value<std::shared_ptr<ChatInfo>>();
        QVERIFY(chat);
        // The fake returns the text it was sent, so the message shows that the request's text
        // arrived intact, Chinese characters included.
        QCOMPARE(chat->GetMessage(), QStringLiteral("唱首歌吧"));
        QVERIFY(chat->GetAvatarPath().isEmpty());
        QVERIFY(chat->GetChatterId().isEmpty());
        QVERIFY(!chat->IsSelf());
        const QJsonObject sent = server_->Requests("/chatter/chat").at(0).toObject();
        // Chat calls carry this header in addition to the common ones.
        QCOMPARE(Header(sent).value("subpartnerid").toString(), "Chat");
        QCOMPARE(Header(sent).value("partnerid").toString(), "123");
        QCOMPARE(QJsonDocument::fromJson(sent.value("body").toString().toUtf8()).object(),
                 QJsonObject({{"chatter", "fake-chatter"}, {"text", "唱首歌吧"}}));
    }

    void chatFailures_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("text");  // empty: the network layer's text
        QTest::newRow("no message") << QJsonObject{{"body", R"({"msg": "x"})"}} << "解析对话失败，请稍后重试~";
        QTest::newRow("message not text") << QJsonObject{{"body_mode", "wrong_types"}} << "解析对话失败，请稍后重试~";
        QTest::newRow("garbage") << QJsonObject{{"body_mode", "garbage"}} << "解析对话失败，请稍后重试~";
        // The network layer supplies the text here and its wording may differ, so the row leaves
        // it empty. The test then asks only for some text that is not the parse failure's.
        QTest::newRow("500") << QJsonObject{{"status", 500}} << "";
    }
    void chatFailures() {
        QFETCH(QJsonObject, script);
        QFETCH(QString, text);
        script.insert("path", "/chatter/chat");
        QVERIFY(server_->Script(script));
        // A default request is enough, because the scripted answer does not depend on what was
        // sent.
        emit hub_->SnReqChatGetReplyByNet(QStringLiteral("x"), ChatRequestInfo());
        QVERIFY(WaitFor("chat_fail"));
        const QString got = replies_->Last("chat_fail").value(0).toString();
        if (text.isEmpty()) {
            QVERIFY(!got.isEmpty());
            QVERIFY(!got.contains("解析"));
        } else {
            QCOMPARE(got, text);
        }
    }

    void internalServers_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        // An empty list is a valid answer and counts as success; only an absent or malformed one
        // fails.
        QTest::newRow("empty list") << QJsonObject() << "servers_ok" << "";
        QTest::newRow("no servers") << QJsonObject{{"body_mode", "missing"}} << "servers_fail" << "解析数据失败";
        QTest::newRow("servers not a list") << QJsonObject{{"body_mode", "wrong_types"}} << "servers_fail"
                                            << "解析数据失败";
        // One element of the wrong type refuses the whole list. It is not skipped.
        QTest::newRow("server not an object") << QJsonObject{{"body", R"({"servers": [1]})"}} << "servers_fail"
                                              << "解析数据失败";
        // A failed request has a text of its own, different from that of an answer that could not
        // be parsed.
        QTest::newRow("500") << QJsonObject{{"status", 500}} << "servers_fail" << "获取内部服务列表失败";
    }
    void internalServers() {
        QFETCH(QJsonObject, script);
        QFETCH(QString, reply);
        QFETCH(QString, text);
        if (!script.isEmpty()) {
            script.insert("path", "/admin/user/singer");
            QVERIFY(server_->Script(script));
        }
        emit hub_->SnReqInternalRenderingServerByNet();
        QVERIFY(WaitFor(reply));
        // Comparing the whole list of names makes sure that the two kinds of reply do not both
        // occur.
        QCOMPARE(replies_->Names(), QStringList({reply}));
        if (reply == "servers_ok") {
            QVERIFY(replies_->Last(reply).value(0).value<QList<std::shared_ptr<DebugServerInfo>>>().isEmpty());
        } else {
            QCOMPARE(replies_->Last(reply).value(0).toString(), text);
        }
    }

    void internalServerRecords() {
        // The body mixes full, partial and bare records. The first server has no "meta1", one
        // singer has no "conf", and the second server has no singers, so that the reading of
        // absent parts is covered along with the values.
        const char* body = R"({"servers": [{"description": "d", "source": "s",
            "meta0": {"endpoint": "h:1", "types": ["a", 3], "version": "v", "description": "m", "owners": ["o"]},
            "wave": {"endpoint": "h:3"},
            "singers": [{"name": "n", "description": "sd", "example": "e",
                         "conf": {"meta0": {"phone": "p", "pitch": "q"}, "wave": "w"}}, {"name": "bare"}]},
            {"description": "second"}]})";
        QVERIFY(server_->Script({{"path", "/admin/user/singer"}, {"body", body}}));
        emit hub_->SnReqInternalRenderingServerByNet();
        QVERIFY(WaitFor("servers_ok"));
        const auto list = replies_->Last("servers_ok").value(0).value<QList<std::shared_ptr<DebugServerInfo>>>();
        QCOMPARE(list.size(), 2);
        const DebugServerInfo& first = *list.at(0);
        QCOMPARE(first.GetDescription(), "d");
        QCOMPARE(first.GetSource(), "s");
        QVERIFY(first.GetMeta0());
        QCOMPARE(first.GetMeta0()->GetEndpoint(), "h:1");
        // The number 3 in the list becomes an empty string. It is neither dropped nor a reason to
        // refuse the record, so the entries keep their positions.
        QCOMPARE(first.GetMeta0()->GetTypes(), QStringList({"a", ""}));
        QCOMPARE(first.GetMeta0()->GetOwners(), QStringList({"o"}));
        // An absent part is a null pointer, not an empty record, so users of these records have to
        // check before they follow it.
        QVERIFY(!first.GetMeta1());
        QCOMPARE(first.GetWave()->GetEndpoint(), "h:3");
        QCOMPARE(first.GetSingers().size(), 2);
        const auto conf = first.GetSingers().at(0)->GetConf();
        QVERIFY(conf);
        QCOMPARE(conf->GetMeta0()->GetPitch(), "q");
        QVERIFY(!conf->GetMeta1());
        QCOMPARE(conf->GetWave()->GetWave(), "w");
        QVERIFY(!first.GetSingers().at(1)->GetConf());
        QCOMPARE(list.at(1)->GetDescription(), "second");
        // An absent list of singers is read as an empty one and does not make the record fail.
        QVERIFY(list.at(1)->GetSingers().isEmpty());
    }

    void crashLogUpload_data() {
        QTest::addColumn<bool>("fragment");
        QTest::addColumn<QString>("target");
        // The flag changes only the query of the address; path and upload are the same in both
        // rows.
        QTest::newRow("fragment") << true << "/diag/upload?debug=true";
        QTest::newRow("whole") << false << "/diag/upload";
    }
    void crashLogUpload() {
        QFETCH(bool, fragment);
        QFETCH(QString, target);
        const QString zip = dir_.filePath("dump.zip");
        QFile file(zip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20000, 'd'));
        // Closing writes out what is still buffered. The network thread opens the file by its path
        // and would otherwise find it short.
        file.close();
        emit hub_->SnReqUploadCrashLogWithProFileByNet(fragment, zip);
        QVERIFY(WaitFor("upload_ok"));
        // The success reply carries the server's body as text. The fake reports the name and size
        // it received, which proves that all 20000 bytes went through the upload.
        const QJsonObject answer =
            QJsonDocument::fromJson(replies_->Last("upload_ok").value(0).toString().toUtf8()).object();
        QCOMPARE(answer.value("name").toString(), "dump.zip");
        QCOMPARE(answer.value("size").toInt(), 20000);
        QVERIFY(replies_->Count("upload_progress") >= 1);
        const QJsonObject sent = server_->Requests("/diag/upload").at(0).toObject();
        QCOMPARE(sent.value("target").toString(), target);
        QCOMPARE(Header(sent).value("partnerid").toString(), "123");
    }

    void crashLogUploadFailures() {
        emit hub_->SnReqUploadCrashLogWithProFileByNet(false, dir_.filePath("missing.zip"));
        QVERIFY(WaitFor("upload_fail"));
        // A file that cannot be opened is reported with its name, so the message tells the user
        // which one it was.
        QVERIFY(replies_->Last("upload_fail").value(0).toString().contains("missing.zip"));
        QVERIFY(server_->Script({{"path", "/diag/upload"}, {"status", 503}}));
        // Any existing file will do for this case; the settings file is at hand, and it is the
        // server that refuses.
        emit hub_->SnReqUploadCrashLogWithProFileByNet(false, dir_.filePath("setting.ini"));
        QVERIFY(WaitFor("upload_fail", 2));
        QVERIFY(!replies_->Last("upload_fail").value(0).toString().isEmpty());
    }

    // ---- downloads -----------------------------------------------------------------

    void download() {
        // The size in the query tells the fake how many bytes to serve.
        const QString url = server_->BaseUrl() + "/files/pic.png?size=150000";
        const QString path = dir_.filePath("pic.png");
        emit hub_->SnReqDownloadFileByNet(url, path, NetworkProvider::DOWNLOAD_SINGER_AVATAR, "singer-1");
        QVERIFY(WaitFor("download_ok"));
        const QStringList names = replies_->Names();
        QCOMPARE(names.first(), QStringLiteral("download_start"));
        QCOMPARE(names.last(), QStringLiteral("download_ok"));
        QVERIFY(names.count("download_progress") >= 1);
        QCOMPARE(replies_->Last("download_ok"),
                 QVariantList({url, path, QVariant::fromValue(NetworkProvider::DOWNLOAD_SINGER_AVATAR), "singer-1"}));
        // The arguments are address, received bytes, total bytes and more; mid(1, 2) takes the two
        // numbers. The last progress must report the complete size.
        QCOMPARE(replies_->Last("download_progress").mid(1, 2), QVariantList({qlonglong(150000), qlonglong(150000)}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fake::FakeFileBytes(0, 150000));
        // A download goes out without the user's token, even to the own server.
        QVERIFY(server_->Requests("/files/pic.png").at(0).toObject().value("headers").toObject().value("authorization").isUndefined());
    }

    // The stand-in's login data name the default singer's picture as the
    // real server does ("<md5>.png"): the catalogue fetches it into the
    // picture cache, where its bytes match its name, and shows it.
    void standInSingerPictureIsTaken() {
        QNetworkAccessManager manager;
        // A proxy configured on the machine must not get the request to the local server.
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(server_->BaseUrl() + "/union/login"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* login = manager.post(request, QByteArray("{}"));
        // The spy may be connected after the request is posted, because the reply finishes only
        // once the event loop runs, which is in wait() below.
        QSignalSpy login_done(login, &QNetworkReply::finished);
        QVERIFY(login_done.wait(kWaitMs));
        const QJsonArray singers = QJsonDocument::fromJson(login->readAll()).object().value("singers").toArray();
        login->deleteLater();
        QCOMPARE(singers.size(), 1);
        const QString id = singers.at(0).toObject().value("id").toString();
        const QString url = singers.at(0).toObject().value("track_image_url").toString();
        // The file name has to be 32 hex digits and ".png". The MD5 check further down takes its
        // expected value from it.
        QVERIFY2(QRegularExpression("/images/[0-9a-f]{32}\\.png$").match(url).hasMatch(), qPrintable(url));

        SingerCenter* center = SingerCenter::GetInstance();
        // The picture cache lies outside the temporary directory, so a copy from an earlier run
        // may be there. With it nothing would be fetched and the wait below would fail.
        QFile::remove(QDir(FileUtils::GetHeadImgDir()).filePath(QUrl(url).fileName()));
        QSignalSpy prepared(center, &SingerCenter::SnPreparedSingerAvatarSuccess);
        center->LoadSingerByUserJsonData(singers);
        QVERIFY(prepared.wait(kWaitMs));
        QCOMPARE(prepared.first().value(0).toString(), id);
        const QString path = center->GetSingerAvatarPath(id);
        QCOMPARE(path, QDir(FileUtils::GetHeadImgDir()).filePath(QUrl(url).fileName()));
        // chopped(4) removes ".png" and leaves the 32 digits, which have to be the MD5 of the
        // file's content.
        QVERIFY(FileUtils::IsFileMd5Equal(path, QUrl(url).fileName().chopped(4)));
        QVERIFY(!QImage(path).isNull());
        QCOMPARE(server_->Requests(QUrl(url).path()).size(), 1);

        // Cached: the next login fetches nothing.
        center->LoadSingerByUserJsonData(singers);
        QCOMPARE(server_->Requests(QUrl(url).path()).size(), 1);
    }

    void downloadFailures_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<int>("type");
        QTest::newRow("404") << QJsonObject{{"status", 404}} << int(NetworkProvider::DOWNLOAD_USER_AVATAR);
        // An update package must not be fetched over plain http from another host, so the redirect
        // is refused and the download fails like any other.
        QTest::newRow("update package sent elsewhere over http")
            << QJsonObject{{"redirect", "http://192.0.2.1/update.bin"}} << int(NetworkProvider::DOWNLOAD_UPDATE_PACKAGE);
    }
    void downloadFailures() {
        QFETCH(QJsonObject, script);
        QFETCH(int, type);
        script.insert("path", "/files/fail.bin");
        QVERIFY(server_->Script(script));
        const QString url = server_->BaseUrl() + "/files/fail.bin?size=100";
        emit hub_->SnReqDownloadFileByNet(url, dir_.filePath("fail.bin"), NetworkProvider::DOWNLOAD_TYPE(type), "h");
        QVERIFY(WaitFor("download_fail"));
        // Leaves time for a second reply, so that the counts below can show that the failure is
        // told exactly once.
        QTest::qWait(100);
        QCOMPARE(replies_->Count("download_fail"), 1);
        QCOMPARE(replies_->Count("download_ok"), 0);
        QCOMPARE(replies_->Last("download_fail"),
                 QVariantList({url, QStringLiteral("下载失败，请稍后重试"),
                               QVariant::fromValue(NetworkProvider::DOWNLOAD_TYPE(type)), "h"}));
        // The failed download leaves no file under the target name, where it could be taken for a
        // finished one.
        QVERIFY(!QFile::exists(dir_.filePath("fail.bin")));
    }

    // Downloads are bounded: a picture by its limit, an update package by
    // its record's size, any download by one stall time-out from its start.
    // An endless body (an error page, a 401) ends at its limit or with the
    // stall. A stopped download leaves neither its file nor its partial
    // file, and sends one request (nothing is on disk: no probe).
    void boundedDownloads_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("size");           // the file the fake serves
        QTest::addColumn<qint64>("expected_size");  // the record's size
        const int picture = NetworkProvider::DOWNLOAD_SINGER_AVATAR;
        const int package = NetworkProvider::DOWNLOAD_UPDATE_PACKAGE;
        // One byte more than a picture may have, so the announced size alone is enough for a
        // refusal.
        const qint64 past_picture = NetworkProvider::kPictureLimitBytes + 1;
        const QJsonObject endless{{"chunked", true}};
        QTest::newRow("picture announced past the limit") << QJsonObject() << picture << past_picture << qint64(0);
        QTest::newRow("picture, endless chunked") << endless << picture << qint64(100) << qint64(0);
        QTest::newRow("picture, endless error page")
            << QJsonObject{{"chunked", true}, {"status", 500}} << picture << qint64(100) << qint64(0);
        QTest::newRow("picture, endless 401")
            << QJsonObject{{"chunked", true}, {"status", 401}} << picture << qint64(100) << qint64(0);
        // The fake keeps silent for 60 s, longer than the wait in the test. Only the shortened
        // stall time-out can end this download in time.
        QTest::newRow("picture, silent server") << QJsonObject{{"delay_ms", 60000}} << picture << qint64(100)
                                                << qint64(0);
        // The fake sends 70000 of 150000 bytes and then nothing more. The stall time-out has to
        // work in the middle of a body too, not only before its start.
        QTest::newRow("picture, no byte after the first")
            << QJsonObject{{"stall_after", 70000}} << picture << qint64(150000) << qint64(0);
        // The size is within what a package may have in general, but the record promises 200000
        // bytes and the server announces 300000.
        QTest::newRow("package larger than its record") << QJsonObject() << package << qint64(300000)
                                                        << qint64(200000);
        QTest::newRow("package, endless chunked")
            << QJsonObject{{"chunked", true}, {"range", "none"}} << package << qint64(100) << qint64(300000);
    }
    void boundedDownloads() {
        QFETCH(QJsonObject, script);
        QFETCH(int, type);
        QFETCH(qint64, size);
        QFETCH(qint64, expected_size);
        // Set on the provider's own thread. The call blocks until the value is in force, so the
        // download requested below already runs with 500 ms.
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetDownloadStallTimeout(500); }, Qt::BlockingQueuedConnection));
        script.insert("path", "/files/big.bin");
        QVERIFY(server_->Script(script));
        const QString url = server_->BaseUrl() + QStringLiteral("/files/big.bin?size=%1").arg(size);
        const QString path = dir_.filePath("big.bin");
        emit hub_->SnReqDownloadFileByNet(url, path, NetworkProvider::DOWNLOAD_TYPE(type), "h", expected_size);
        QVERIFY(WaitFor("download_fail"));
        QTest::qWait(100);
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetDownloadStallTimeout(NetworkProvider::kDownloadStallMs); },
            Qt::BlockingQueuedConnection));
        QCOMPARE(replies_->Count("download_fail"), 1);
        QCOMPARE(replies_->Count("download_ok"), 0);
        QVERIFY(!QFile::exists(path));
        // An unfinished download is kept under the target name plus ".part"; it must be gone as
        // well.
        QVERIFY(!QFile::exists(path + ".part"));
        const qint64 limit = NetworkProvider::DownloadLimit(NetworkProvider::DOWNLOAD_TYPE(type), expected_size);
        for (const QVariantList& reply : replies_->replies) {
            if (reply.value(0) == "download_progress") {
                // The reply is {name, address, received, ...}, so index 2 holds the received
                // bytes. Progress may not report more than the limit, not even just before the
                // download is stopped.
                QVERIFY(reply.value(2).toLongLong() <= limit);
            }
        }
        QCOMPARE(server_->Requests("/files/big.bin").size(), 1);
        QVERIFY(server_->Reset());  // a delayed or endless answer goes no further
    }

    // A 401 or 407 answer to a download is read like any other answer: the
    // download takes in no more than its read buffer and what the sockets
    // hold, however long the body (Qt's own HTTP stack reads such a body
    // whole before it tells anything, and an endless one filled memory for as
    // long as it came). Shown by this process's peak resident size and by
    // what the fake could send until the client closed every body it began;
    // later downloads still work.
    void authenticationAnswersStayBounded_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<qint64>("size");  // of the file the fake serves, without "chunked"
        QTest::newRow("endless 401") << QJsonObject{{"status", 401}, {"chunked", true}} << qint64(100);
        QTest::newRow("endless 407") << QJsonObject{{"status", 407}, {"chunked", true}} << qint64(100);
        // This body has an end, but at 384 MiB it lies well above both bounds below. A client that
        // read it whole would exceed the 200 MiB of growth and the 64 MiB sent.
        QTest::newRow("401 of 384 MiB") << QJsonObject{{"status", 401}} << qint64(384) * 1024 * 1024;
    }
    void authenticationAnswersStayBounded() {
        QFETCH(QJsonObject, script);
        QFETCH(qint64, size);
        constexpr qint64 kMaxPeakGrowthBytes = 200 * 1024 * 1024;
        // The picture's read buffer, and per connection what the sockets and
        // the fake's queue may hold: far below what an unbounded read takes.
        constexpr qint64 kMaxSentBytes = 64 * 1024 * 1024;
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetDownloadStallTimeout(500); }, Qt::BlockingQueuedConnection));
        script.insert("path", "/files/auth.bin");
        QVERIFY(server_->Script(script));
        // The peak is set back first, since earlier tests of this process may have reached a
        // higher one. From here on, VmHWM less the resident size taken next is the growth during
        // this download.
        QVERIFY(test::ResetPeakResidentSize());
        const qint64 resident = test::ProcessStatusBytes("VmRSS");
        QVERIFY(resident > 0);
        const QString url = server_->BaseUrl() + QStringLiteral("/files/auth.bin?size=%1").arg(size);
        const QString path = dir_.filePath("auth.bin");
        emit hub_->SnReqDownloadFileByNet(url, path, NetworkProvider::DOWNLOAD_SINGER_AVATAR, "auth");
        // Stored, so that the stall time-out is put back before a failure can leave the function.
        const bool failed = WaitFor("download_fail");
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetDownloadStallTimeout(NetworkProvider::kDownloadStallMs); },
            Qt::BlockingQueuedConnection));
        QVERIFY(failed);
        QCOMPARE(replies_->Count("download_ok"), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
        // Every body the fake began has ended: closed by the client, not
        // read to its end (an endless one would never end).
        QJsonArray transfers;
        // True once no transfer is waiting or running any more. An empty list counts as not ended,
        // so the wait cannot succeed before the fake has begun a body.
        auto all_ended = [&] {
            transfers = server_->Transfers(QStringLiteral("/files/auth.bin"));
            for (const QJsonValue& transfer : std::as_const(transfers)) {
                const QString state = transfer.toObject().value("state").toString();
                if (state == "waiting" || state == "running") {
                    return false;
                }
            }
            return !transfers.isEmpty();
        };
        QVERIFY(QTest::qWaitFor(all_ended, kWaitMs));
        double sent = 0;
        for (const QJsonValue& transfer : std::as_const(transfers)) {
            // Added up over all the transfers of this path, because the client may have opened
            // more than one connection.
            sent += transfer.toObject().value("sent").toDouble();
        }
        const qint64 growth = test::ProcessStatusBytes("VmHWM") - resident;
        qInfo("peak resident size grew by %lld bytes; the fake sent %.0f bytes", growth, sent);
        // Two separate measures: memory shows what this process held, and the bytes sent show what
        // was drawn from the server, even if it had been thrown away at once.
        QVERIFY2(growth < kMaxPeakGrowthBytes, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
        QVERIFY2(sent < kMaxSentBytes, qPrintable(QStringLiteral("%1 bytes sent").arg(sent, 0, 'f', 0)));
        QVERIFY(server_->Reset());

        // An ordinary download shows that the stopped answer left the download path usable.
        emit hub_->SnReqDownloadFileByNet(server_->BaseUrl() + "/files/after.png?size=5000", dir_.filePath("after.png"),
                                          NetworkProvider::DOWNLOAD_SINGER_AVATAR, "after");
        QVERIFY(WaitFor("download_ok"));
        QCOMPARE(QFileInfo(dir_.filePath("after.png")).size(), qint64(5000));
    }

    // A picture sent a few bytes at a time never stalls: its total time
    // ends it.
    void slowDripOfAPictureEnds() {
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetPictureDownloadTotalTimeout(1500); }, Qt::BlockingQueuedConnection));
        // At 20 bytes a second the 2000 bytes would take 100 s. Bytes keep coming, so the stall
        // time-out never applies, and the test's own wait ends after 30 s. The failure has to come
        // from the total time of 1.5 s.
        QVERIFY(server_->Script({{"path", "/files/drip.png"}, {"rate", 20}}));
        const QString url = server_->BaseUrl() + "/files/drip.png?size=2000";
        const QString path = dir_.filePath("drip.png");
        emit hub_->SnReqDownloadFileByNet(url, path, NetworkProvider::DOWNLOAD_SINGER_AVATAR, "drip");
        // The time-out is put back before the result is checked, since a failing check leaves the
        // function.
        const bool failed = WaitFor("download_fail");
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetPictureDownloadTotalTimeout(NetworkProvider::kPictureDownloadTotalMs); },
            Qt::BlockingQueuedConnection));
        QVERIFY(failed);
        QVERIFY(replies_->Count("download_progress") >= 1);  // it was coming, slowly
        QCOMPARE(replies_->Count("download_ok"), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(server_->Reset());
    }

    // The pictures of one login bring at most its budget: a picture past
    // what is left is refused at its head, pictures running when the
    // budget runs out stop, and later ones fail without a request until the
    // next login. An update package does not count.
    void picturesOfALoginShareABudget() {
        // Changes the budget on the provider's thread and waits for it, so pictures requested
        // afterwards are measured against the new value.
        auto set_budget = [this](qint64 bytes) {
            return QMetaObject::invokeMethod(
                provider_, [this, bytes] { provider_->SetPictureBytesPerLogin(bytes); },
                Qt::BlockingQueuedConnection);
        };
        // The name serves as path on the server, as file name and as the identifier in the
        // request, so each picture has its own.
        auto picture = [this](const QString& name, qint64 size) {
            const QString url = server_->BaseUrl() + QStringLiteral("/files/%1?size=%2").arg(name).arg(size);
            emit hub_->SnReqDownloadFileByNet(url, dir_.filePath(name), NetworkProvider::DOWNLOAD_SINGER_AVATAR, name);
        };
        QVERIFY(set_budget(250000));
        picture("a.png", 200000);
        QVERIFY(WaitFor("download_ok"));
        // The first picture used 200000 of the 250000 bytes. This one announces 200000 with 50000
        // left, so it is refused before its body is taken.
        picture("b.png", 200000);
        QVERIFY(WaitFor("download_fail"));
        QCOMPARE(server_->Requests("/files/b.png").size(), 1);  // ended at its head
        emit hub_->SnReqDownloadFileByNet(server_->BaseUrl() + "/files/package.bin?size=200000",
                                          dir_.filePath("package.bin"), NetworkProvider::DOWNLOAD_UPDATE_PACKAGE,
                                          QString(), 200000);
        // 200000 bytes arrive although only 50000 are left for pictures: packages are not charged
        // to the budget.
        QVERIFY(WaitFor("download_ok", 2));

        // A login starts a new budget.
        emit hub_->SnReqRefreshAFToken(false, false);
        QVERIFY(WaitFor("refresh_ok"));
        picture("b.png", 200000);
        // The same picture that was refused before now fits into the fresh 250000 bytes. The count
        // is 3 because the first picture and the package are still in the list.
        QVERIFY(WaitFor("download_ok", 3));

        // Several at once: what they bring together stays near the budget.
        constexpr qint64 kBudget = 1000000;
        constexpr qint64 kPicture = 800000;  // each within the budget, not all four
        constexpr int kPictures = 4;
        QVERIFY(set_budget(kBudget));
        replies_->Clear();
        for (int i = 0; i < kPictures; ++i) {
            picture(QStringLiteral("many%1.png").arg(i), kPicture);
        }
        // The outcomes are counted together, because which pictures succeed depends on how they
        // overlap.
        QVERIFY(QTest::qWaitFor(
            [&] { return replies_->Count("download_ok") + replies_->Count("download_fail") == kPictures; }, kWaitMs));
        QTest::qWait(100);
        // Two pictures of 800000 bytes would make 1600000 and exceed the budget, so at most one
        // can be complete.
        QVERIFY(replies_->Count("download_ok") <= 1);
        qint64 on_disk = 0;
        // The pattern "many*" also matches partial files, so bytes left behind by a stopped
        // picture would be counted too.
        for (const QFileInfo& file : QDir(dir_.path()).entryInfoList({"many*"}, QDir::Files)) {
            on_disk += file.size();
        }
        // Each may bring one read buffer past the moment the budget ran out.
        QVERIFY2(on_disk <= kBudget + kPictures * Kavu::kDownloadReadBufferBytes, QByteArray::number(on_disk));

        // Whatever order they ran in, the budget is spent, or exactly the
        // rest of one picture is left: they overlapped and the budget ran out
        // while they ran, or one arrived before the others began and those
        // were refused at their head (800,000 bytes over the 200,000 left).
        // A picture of that rest spends it (or fails without a request).
        picture("rest.png", kBudget - kPicture);
        QVERIFY(QTest::qWaitFor(
            [&] { return replies_->Count("download_ok") + replies_->Count("download_fail") == kPictures + 1; },
            kWaitMs));

        // Spent: the next picture fails without a request.
        const int fails = replies_->Count("download_fail");
        const int sent = server_->Requests().size();
        picture("late.png", 1000);
        // The number of failures so far varies from run to run, so the wait is for one more than
        // was counted just before.
        QVERIFY(WaitFor("download_fail", fails + 1));
        // The picture is only 1000 bytes, yet nothing was sent for it: with the budget spent, size
        // no longer matters.
        QCOMPARE(server_->Requests().size(), sent);
        // The later tests download pictures as well and need the normal budget.
        QVERIFY(set_budget(NetworkProvider::kPictureBytesPerLogin));
    }

    // An update package sent a byte a second never stalls: its total time,
    // scaled to its record's size, ends it, and the failure is told.
    void slowDripOfAPackageEnds() {
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetPackageDownloadBaseTimeout(3000); }, Qt::BlockingQueuedConnection));
        // One byte a second for 200 bytes would take 200 s. The shortened base of 3 s leaves room
        // for a few bytes, and then the total time ends the download well within the 30 s of the
        // wait.
        QVERIFY(server_->Script({{"path", "/files/drip.bin"}, {"rate", 1}}));
        const QString url = server_->BaseUrl() + "/files/drip.bin?size=200";
        const QString path = dir_.filePath("drip.bin");
        emit hub_->SnReqDownloadFileByNet(url, path, NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, "drip", 200);
        // Checked only after the base time has been put back, so that a failure here does not
        // shorten the packages of the tests that follow.
        const bool failed = WaitFor("download_fail");
        QVERIFY(QMetaObject::invokeMethod(
            provider_, [this] { provider_->SetPackageDownloadBaseTimeout(NetworkProvider::kPackageDownloadBaseMs); },
            Qt::BlockingQueuedConnection));
        QVERIFY(failed);
        QCOMPARE(replies_->Last("download_fail"),
                 QVariantList({url, QStringLiteral("下载失败，请稍后重试"),
                               QVariant::fromValue(NetworkProvider::DOWNLOAD_UPDATE_PACKAGE), "drip"}));
        QVERIFY(replies_->Count("download_progress") >= 1);  // it was coming, slowly
        QCOMPARE(replies_->Count("download_ok"), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(server_->Reset());
    }

    // A package of exactly its record's size arrives.
    void packageOfItsRecordsSize() {
        const QString url = server_->BaseUrl() + "/files/package.bin?size=200000";
        const QString path = dir_.filePath("package.bin");
        emit hub_->SnReqDownloadFileByNet(url, path, NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, QString(), 200000);
        QVERIFY(WaitFor("download_ok"));
        // The record's size is itself allowed; only bytes beyond it are refused.
        QCOMPARE(QFileInfo(path).size(), qint64(200000));
        // A record without a size falls back to the general ceiling and does not lift the limit.
        QCOMPARE(NetworkProvider::DownloadLimit(NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, 0),
                 NetworkProvider::kUpdatePackageCeilingBytes);
        // 1LL << 40 is 1 TiB. A record cannot raise the limit above the ceiling, however large the
        // size it claims.
        QCOMPARE(NetworkProvider::DownloadLimit(NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, 1LL << 40),
                 NetworkProvider::kUpdatePackageCeilingBytes);
    }

    void cancelledDownloadFails() {
        // The answer would come after 8 s, while the failure is awaited for 6 s at most after the
        // cancellation. It is therefore the cancellation that ends the download, not the server.
        QVERIFY(server_->Script({{"path", "/files/slow.bin"}, {"delay_ms", 8000}}));
        const QString url = server_->BaseUrl() + "/files/slow.bin?size=100";
        emit hub_->SnReqDownloadFileByNet(url, dir_.filePath("slow.bin"), NetworkProvider::DOWNLOAD_UPDATE_PACKAGE,
                                          QString());
        // The cancellation is sent once the download has started, so there is something running
        // that it can stop.
        QVERIFY(WaitFor("download_start"));
        emit hub_->SnReqCancelDownloadByNet(url, QString());
        QVERIFY(WaitFor("download_fail", 1, 6000));
        QCOMPARE(replies_->Count("download_ok"), 0);
    }

    // ---- housekeeping -------------------------------------------------------------

    // No token, secret or signature reaches the log, not even in the reply
    // bodies the converters log when they refuse them (a body cut short
    // included), nor in the address a failed download logs.
    void secretsStayOutOfTheLog() {
        // The scripted bodies carry texts with a common marker in places where tokens stand, and
        // their form is such that the converters refuse them or the call fails. That is when a
        // body is most likely to be logged.
        QVERIFY(server_->Script({{"path", "/openapi/music/basic/oauth2/login/anonymous"},
                                 {"body", R"({"code": 201, "data": {"accessToken": "SECRET-ANON"}})"}}));
        // The body breaks off inside the token's text. It is no longer valid JSON, so hiding
        // values by field name after parsing would not work on it.
        QVERIFY(server_->Script({{"path", "/openapi/music/basic/user/oauth2/qrcodekey/get/v2"},
                                 {"body", "{\"code\":200,\"data\":{\"qrCodeUrl\":\"u\",\"accessToken\":\"SECRET-CUT"}}));
        QVERIFY(server_->Script({{"path", "/files/fail.bin"}, {"status", 404}}));
        QVERIFY(server_->Script(
            {{"path", "/openapi/music/basic/oauth2/device/login/qrcode/get"},
             {"body", R"({"code": 200, "data": {"status": "803", "accessToken": {"refreshToken": "SECRET-RT"}}})"}}));
        QVERIFY(server_->Script({{"path", "/account/refresh"}, {"status", 500}, {"body", R"({"token": "SECRET-500"})"}}));
        QVERIFY(server_->Script({{"path", "/union/login"},
                                 {"body", R"({"access_token": "SECRET-AT", "refresh_token": 7})"}}));
        // The bearer token carries the marker too, and the account refuses login data, so the
        // refresh chain ends in a failure after its last step.
        account_.Reset(QStringLiteral("SECRET-BEARER"), true, false);
        {
            // Only lines written during the calls below are of interest.
            QMutexLocker lock(&g_log_mutex);
            g_log.clear();
        }
        g_previous_handler = qInstallMessageHandler(CaptureMessage);
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("SECRET-TEMP"), QStringLiteral("k"));
        emit hub_->SnReqRefreshAFToken(false, false);
        emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(true, false);
        emit hub_->SnReqOpenMusicGetQRCodeByNet(QStringLiteral("SECRET-TEMP"));
        emit hub_->SnReqDownloadFileByNet(server_->BaseUrl() + "/files/fail.bin?size=100&token=SECRET-URL",
                                          dir_.filePath("fail.bin"), NetworkProvider::DOWNLOAD_USER_AVATAR, "h");
        // The anonymous login and the QR code request each end in "qr_fail", and the two refresh
        // chains each in "refresh_fail", hence the counts of 2.
        const bool ended = WaitFor("qr_fail", 2) && WaitFor("qr_result") && WaitFor("refresh_fail", 2) &&
                           WaitFor("download_fail");
        // Put back before the check, so that a failure does not leave the capture installed for
        // the tests that follow.
        qInstallMessageHandler(g_previous_handler);
        QVERIFY(ended);
        QStringList secrets{"SECRET-", "fedcba9876543210fedcba9876543210"};
        for (const QJsonValue& request : server_->Requests()) {
            const QString sign = DecodeForm(request.toObject().value("body").toString()).value("sign");
            if (!sign.isEmpty()) {
                // The first 40 characters are enough to recognise a signature and also find one
                // that was shortened in the log. The percent-encoded form is added because a
                // logged form body would contain the signature in that shape.
                secrets << sign.left(40) << QString::fromLatin1(QUrl::toPercentEncoding(sign)).left(40);
            }
        }
        // The list starts with two entries. More than two means that at least one real signature
        // was collected from the requests; otherwise the search would not cover signatures at all.
        QVERIFY(secrets.size() > 2);
        QMutexLocker lock(&g_log_mutex);
        // An empty log would pass the search below without showing anything, so the capture must
        // have caught at least one line.
        QVERIFY(!g_log.isEmpty());
        for (const QString& line : std::as_const(g_log)) {
            for (const QString& secret : std::as_const(secrets)) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

    void manyCallsLeaveNoReply() {
        // Makes the update check fail each time, so that the replies of failed calls are covered
        // along with those of successful ones.
        QVERIFY(server_->Script({{"path", "/version/update"}, {"status", 404}}));
        for (int i = 0; i < 60; ++i) {
            emit hub_->SnReqCheckUpdateVersionByNet();
            emit hub_->SnReqInternalRenderingServerByNet();
            emit hub_->SnReqRefreshAFToken(false, false);
        }
        // 60 rounds of three calls, each answered once, give 180 replies.
        QVERIFY(QTest::qWaitFor([&] { return replies_->replies.size() >= 180; }, 60000));
        Kavu::HttpClient* client = Kavu::HttpClient::instance();
        // No count can be negative, so the wait cannot end on the initial value.
        int left = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The children are counted on the client's own thread, where they are created and
                // removed. The count is polled because a reply object may be deleted only after
                // its result has been delivered here.
                QMetaObject::invokeMethod(
                    client, [&] { left = client->findChildren<QNetworkReply*>().size(); },
                    Qt::BlockingQueuedConnection);
                return left == 0;
            },
            kWaitMs));
    }
};

QTEST_MAIN(TestNetworkProvider)
#include "test_network_provider.moc"
