// The network provider with no server to reach: the application's server on
// a closed loopback port (set through VYNOA_SERVER_BASE_URL, which wins over
// the settings) and the open API at a plain-http address off this machine,
// which is never contacted. Every operation answers its failure, and no
// refused connection logs anybody out.
#include <QFile>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "TestRsaKey.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "NetworkTestSupport.h"

using namespace vynoa;

namespace {

// An upper bound only: the wait returns as soon as its condition holds, so a passing run does not
// spend this time.
constexpr int kWaitMs = 30000;
const char kAppSetting[] = "app_setting";

}  // namespace

// The cases share one hub and one account and run in the order declared here. init() empties what
// was recorded, but a late signal from an earlier case can still arrive afterwards, which
// openApiCallsFail() has to filter out.
class TestNetworkProviderOffline : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    test::FakeAccount account_;
    // Created in initTestCase(), because it needs the hub to listen to.
    std::unique_ptr<test::ReplyCatcher> replies_;
    // The shared instance from ModelProvider::GetInstance(), null until initTestCase() has run.
    ModelProvider* hub_ = nullptr;
    // Holds no trailing slash, so downloadsFail() can put it directly in front of a path such as
    // "/files/a.png".
    QString closed_base_;

    // Runs the event loop until `name` has been recorded `count` times since the last Clear(). The
    // count is a total, not an increase: a second failure within one case is awaited with 2.
    bool WaitFor(const QString& name, int count = 1) {
        return QTest::qWaitFor([&] { return replies_->Count(name) >= count; }, kWaitMs);
    }

private slots:
    void initTestCase() {
        // Port 0 lets the system choose a free port. The number has to be read before close(),
        // since a server that is not listening reports port 0. After close() nobody listens there,
        // so connections are refused at once instead of timing out.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closed_base_ = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        // Both variables are set before the hub is set up, so no provider can start with another
        // address.
        qputenv("VYNOA_SERVER_BASE_URL", closed_base_.toUtf8());
        qputenv("VYNOA_MUSIC_API_BASE_URL", "http://192.0.2.1");

        const QString key = dir_.filePath(QStringLiteral("private.pem"));
        QVERIFY(fake::WriteTestRsaKeyPair(key, dir_.filePath(QStringLiteral("public.pem"))));
        {
            // The block ends this settings object before the hub is given the same folder.
            LocalProvider settings(dir_.path());
            // Differs from the address in the environment on purpose, so
            // environmentWinsOverTheSettings() can tell which of the two was used.
            settings.SetValue(kAppSetting, SETTING_SERVER_BASE_URL.toUtf8().constData(),
                              QStringLiteral("https://settings.example"));
            // Id, secret and key file are all filled in, so the open API calls do not fail merely
            // because a credential is absent.
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_CLIENT_ID.toUtf8().constData(), QStringLiteral("id"));
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_CLIENT_SECRET.toUtf8().constData(),
                              QStringLiteral("secret"));
            settings.SetValue(kAppSetting, SETTING_MUSIC_API_KEY_FILE.toUtf8().constData(), key);
        }
        hub_ = ModelProvider::GetInstance();
        replies_ = std::make_unique<test::ReplyCatcher>(hub_);
        account_.WatchReplies(hub_);
        // The factory captures this by value, so it does not depend on a local of initTestCase()
        // when the hub calls it.
        const NetworkProvider::Services services = account_.Services();
        hub_->Init({test::SettingsIn(dir_.path()),
                    {ModelProvider::PROVIDER_NETWORK, true, [services] { return new NetworkProvider(services); }}});
    }

    // Runs before each case and each data row, so counts start at zero and the token is "tok"
    // again.
    void init() {
        replies_->Clear();
        account_.Reset(QStringLiteral("tok"), true);
    }

    // Waits until the providers are deleted: a provider left to a deferred
    // delete that never runs would be reported as a leak.
    void cleanupTestCase() { QVERIFY(test::ReleaseProviders(*hub_)); }

    void environmentWinsOverTheSettings() {
        QCOMPARE(hub_->GetServerBaseUrl(), closed_base_);
        QCOMPARE(hub_->GetMusicApiBaseUrl(), QStringLiteral("http://192.0.2.1"));
    }

    // "refreshed" is recorded before each failure too, so it marks the end of an attempt and not
    // its success. The first request ends in "fail:1", the second in "fail:0", each with its own
    // text, and the token must outlive both.
    void accountCallsKeepTheUser() {
        emit hub_->SnReqRefreshAFToken(false, true);
        QVERIFY(WaitFor("refresh_fail"));
        emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(true, false);
        QVERIFY(WaitFor("refresh_fail", 2));
        QCOMPARE(account_.Events(), QStringList({"refreshing", "refreshed", "fail:1:登录失败，请检查网络～",
                                                 "refreshing", "refreshed", "fail:0:登录失败，请稍后重试～"}));
        QCOMPARE(account_.Token(), QStringLiteral("tok"));
    }

    // All four requests are sent before the first wait. The replies may come in any order, because
    // each wait looks at a recorded total and a reply that came early still counts.
    void serverCallsFail() {
        emit hub_->SnReqCheckUpdateVersionByNet();
        emit hub_->SnReqChatGetReplyByNet(QStringLiteral("x"), ChatRequestInfo());
        emit hub_->SnReqInternalRenderingServerByNet();
        const QString zip = dir_.filePath(QStringLiteral("dump.zip"));
        QFile file(zip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("zip");
        // Closed before the request, so the content is on disk when the upload reads it.
        file.close();
        emit hub_->SnReqUploadCrashLogWithProFileByNet(true, zip);
        QVERIFY(WaitFor("update_fail"));
        QVERIFY(WaitFor("chat_fail"));
        QVERIFY(WaitFor("servers_fail"));
        QVERIFY(WaitFor("upload_fail"));
        QCOMPARE(replies_->Last("update_fail").value(0).toString(), QStringLiteral("无法获取升级信息"));
        QVERIFY(!replies_->Last("chat_fail").value(0).toString().isEmpty());
        QCOMPARE(replies_->Last("servers_fail").value(0).toString(), QStringLiteral("获取内部服务列表失败"));
        QVERIFY(!replies_->Last("upload_fail").value(0).toString().isEmpty());
    }

    // Signed calls to a plain-http address off this machine are refused
    // before any connection, like a refused connection.
    void openApiCallsFail() {
        // The login is sent first, yet the first two names recorded must both be "qr_fail": its
        // own failure must not show up ahead of them.
        emit hub_->SnReqOpenMusicLoginAnonymousByNet();
        emit hub_->SnReqOpenMusicGetQRCodeByNet(QStringLiteral("t"));
        emit hub_->SnReqOpenMusicQueryQRResultByNet(QStringLiteral("t"), QStringLiteral("k"));
        QVERIFY(WaitFor("qr_fail", 2));
        emit hub_->SnReqCheckUpdateVersionByNet();  // a marker behind them
        QVERIFY(WaitFor("update_fail"));
        // The upload of the case before may still report progress (Qt sends a
        // last 0/0 after a refused connection); only the answers matter here.
        QStringList names = replies_->Names();
        names.removeAll(QStringLiteral("upload_progress"));
        // Only the first two names are compared, as the marker's "update_fail" follows them.
        QCOMPARE(names.mid(0, 2), QStringList({"qr_fail", "qr_fail"}));
        QCOMPARE(replies_->Last("qr_fail"), QVariantList({QStringLiteral("获取失败，请检查您的网络~")}));
        QCOMPARE(replies_->Count("qr_result"), 0);
    }

    void downloadsFail_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("type");
        // A path without a host is completed with the closed address in downloadsFail(). The
        // second row has a full address and is used as it stands.
        QTest::newRow("closed port") << "/files/a.png" << int(NetworkProvider::DOWNLOAD_SINGER_AVATAR);
        QTest::newRow("update package over plain http") << "http://192.0.2.1/setup.bin"
                                                        << int(NetworkProvider::DOWNLOAD_UPDATE_PACKAGE);
    }
    void downloadsFail() {
        QFETCH(QString, url);
        QFETCH(int, type);
        if (url.startsWith('/')) {
            url.prepend(closed_base_);
        }
        emit hub_->SnReqDownloadFileByNet(url, dir_.filePath(QStringLiteral("file")), NetworkProvider::DOWNLOAD_TYPE(type),
                                          QStringLiteral("h"));
        QVERIFY(WaitFor("download_fail"));
        // The start is announced even for a download that cannot succeed, and exactly one failure
        // follows it.
        QCOMPARE(replies_->Names(), QStringList({"download_start", "download_fail"}));
        // A failed download leaves no file behind. Both rows use the same target path, so a
        // leftover of the first would also fail the second.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("file"))));
    }
};

QTEST_MAIN(TestNetworkProviderOffline)
#include "test_network_provider_offline.moc"
