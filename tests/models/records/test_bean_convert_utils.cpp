// Reply converters: good replies, missing fields, wrong types, garbage.
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "models/crypto/CryptoUtils.h"
#include "models/provider/ModelProvider.h"
#include "models/records/BeanConvertUtils.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/ModelsTestSupport.h"
#include "support/FuzzCorpus.h"
#include "support/MessageLog.h"

using namespace vynoa;

namespace {

// Feeds JSON reply bodies to the BeanConvertUtils converters and checks the returned record or
// flag, the output arguments and the warning logged on refusal. Most cases are tables: a slot
// ending in _data supplies rows, and the slot of the same name runs once for each. Output
// arguments start with marker values, so a refused reply can be seen to leave them alone. Expected
// warnings have to be registered before the converter is called. The login case also goes through
// the shared ModelProvider, which initTestCase sets up on a temporary directory.
const char kUpdateReply[] = R"({"forced": true, "latest": {
    "name": "Vynoa 3.2", "os": "windows", "architecture": "x64", "package": "%1",
    "build_id": 18, "channel": "stable", "md5": "abc", "sha256": "def",
    "release": {"title": "T", "content": "C", "url": "%2", "date": "%3", "size": %4}}})";

// The multi-argument arg() fills all four places in one pass, so a percent sign inside a value is
// not substituted again. The size goes in raw: the caller supplies its quotes, which lets a row
// pass "12" as text, 12 as a number or {} as an object.
QString UpdateReply(const QString& package, const QString& url, const QString& date, const QString& size) {
    return QString::fromLatin1(kUpdateReply).arg(package, url, date, size);
}

// A reply body kept in tests/data/replies.
QByteArray Reply(const char* name) {
    // A file that can't be opened yields an empty body. The masking rows that use it still fail
    // then, because the texts they expect to see are absent from the log.
    QFile file(qEnvironmentVariable("VYNOA_TEST_DATA") + QStringLiteral("/replies/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Call this before the converter. Qt Test then swallows the matching warning, and fails the test
// if it never arrives. The text is escaped and so matched literally; nothing anchors the end, so
// the body logged after it is not checked here.
void ExpectFailureLog(const char* text) {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[LOG_CAT_JSON\\].*") +
                                                          QRegularExpression::escape(QString::fromUtf8(text))));
}

}  // namespace

// Qt Test runs initTestCase first, the test slots in order of declaration, and cleanupTestCase
// last. The provider set up at the start is therefore shared by all cases.
class TestBeanConvertUtils : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ModelProvider::GetInstance()->Init({test::SettingsIn(dir_.path())});
    }

    // Runs while dir_ still exists, since a member is destroyed only with the test object, after
    // the last slot.
    void cleanupTestCase() { QVERIFY(test::ReleaseProviders(*ModelProvider::GetInstance())); }

    void updateReplyIsRead() {
        // 29 February exists in 2024 because it is a leap year, so the date check also covers that
        // day. The size is passed with its own quotes and has to come back as the integer 1048576.
        const auto info = BeanConvertUtils::JStr2AppVersionInfo(
            UpdateReply(QString(), QStringLiteral("https://x/a/setup.exe"), QStringLiteral("2024-02-29"),
                        QStringLiteral("\"1048576\"")));
        QVERIFY(info->IsForced());
        QCOMPARE(info->GetName(), QStringLiteral("Vynoa 3.2"));
        QCOMPARE(info->GetOs(), QStringLiteral("windows"));
        QCOMPARE(info->GetArchitecture(), QStringLiteral("x64"));
        QCOMPARE(info->GetBuildId(), 18);
        QCOMPARE(info->GetChannel(), QStringLiteral("stable"));
        QCOMPARE(info->GetMd5(), QStringLiteral("abc"));
        QCOMPARE(info->GetSha256(), QStringLiteral("def"));
        QCOMPARE(info->GetTitle(), QStringLiteral("T"));
        QCOMPARE(info->GetContent(), QStringLiteral("C"));
        QCOMPARE(info->GetUrl(), QStringLiteral("https://x/a/setup.exe"));
        QCOMPARE(info->GetDate().date(), QDate(2024, 2, 29));
        QCOMPARE(info->GetSize(), 1048576);
    }

    // The build_id column doubles as the verdict. Rows built from the template carry 18 and are
    // accepted; 0 marks a reply refused as a whole, for which the test also expects a warning and
    // default fields.
    void updateReplyVariants_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("date_valid");
        QTest::addColumn<int>("build_id");
        const QString exe = QStringLiteral("https://x/a/setup.exe");
        const QString day = QStringLiteral("2024-01-31");
        const QString size = QStringLiteral("\"12\"");
        // A package that is given takes the place of what follows the dot: setup.exe with zip
        // becomes setup.zip. Rows passing QString() expect the url as sent.
        QTest::newRow("package replaces extension")
            << UpdateReply(QStringLiteral("zip"), exe, day, size) << QStringLiteral("https://x/a/setup.zip") << 12
            << true << 18;
        // With no dot to cut at, nothing of the url is kept and the result is the package alone.
        QTest::newRow("url without dot") << UpdateReply(QStringLiteral("zip"), QStringLiteral("none"), day, size)
                                         << QStringLiteral("zip") << 12 << true << 18;
        // An impossible date spoils only the date: url, size and build_id are still expected, and
        // no warning is asked for.
        QTest::newRow("thirteenth month") << UpdateReply(QString(), exe, QStringLiteral("2024-13-01"), size) << exe
                                          << 12 << false << 18;
        // The text has to be a number from end to end: "12k" gives 0, not 12.
        QTest::newRow("size not a number") << UpdateReply(QString(), exe, day, QStringLiteral("\"12k\"")) << exe
                                           << 0 << true << 18;
        // "size" is a decimal string: a JSON number gives size 0 and keeps the rest.
        QTest::newRow("size as number") << UpdateReply(QString(), exe, day, QStringLiteral("12")) << exe << 0
                                        << true << 18;
        QTest::newRow("size as object") << UpdateReply(QString(), exe, day, QStringLiteral("{}")) << exe << 0
                                        << true << 18;
        // Wrong types anywhere else give the all-default record.
        QTest::newRow("latest not object") << QStringLiteral(R"({"forced": true, "latest": [1]})") << QString()
                                           << 0 << false << 0;
        // Unlike size, build_id has to be a JSON number. The text "18" is not converted, and the
        // url "u", though well formed, is dropped with the rest.
        QTest::newRow("build_id as string")
            << QStringLiteral(R"({"latest": {"build_id": "18", "release": {"url": "u"}}})") << QString() << 0
            << false << 0;
        QTest::newRow("garbage") << QStringLiteral("<html>502</html>") << QString() << 0 << false << 0;
        QTest::newRow("array") << QStringLiteral("[1, 2]") << QString() << 0 << false << 0;
    }
    void updateReplyVariants() {
        QFETCH(QString, json);
        QFETCH(QString, url);
        QFETCH(int, size);
        QFETCH(bool, date_valid);
        QFETCH(int, build_id);
        // Has to come before the conversion, since the warning is emitted during it.
        if (build_id == 0) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[LOG_CAT_JSON\\]")));
        }
        const auto info = BeanConvertUtils::JStr2AppVersionInfo(json);
        // Even garbage yields a record, so callers get defaults and not a null pointer.
        QVERIFY(info != nullptr);
        QCOMPARE(info->GetUrl(), url);
        QCOMPARE(info->GetSize(), size);
        QCOMPARE(info->GetDate().isValid(), date_valid);
        QCOMPARE(info->GetBuildId(), build_id);
        // The "latest not object" row sends forced as true, so a false here shows that fields
        // readable on their own are discarded too.
        if (build_id == 0) {
            QVERIFY(!info->IsForced());
            QVERIFY(info->GetName().isEmpty());
        }
    }

    // A missing release object counts as a refusal, not as a missing optional field: the valid
    // forced, name and build_id 30 all fall back to defaults.
    void updateReplyWithoutRelease() {
        const auto info = BeanConvertUtils::JStr2AppVersionInfo(
            QStringLiteral(R"({"forced": true, "latest": {"name": "n", "build_id": 30}})"));
        QVERIFY(!info->IsForced());
        QVERIFY(info->GetName().isEmpty());
        QCOMPARE(info->GetBuildId(), 0);
    }

    // On refusal the token column holds "unchanged", the text the output starts with, so these
    // rows check that the converter did not write to it.
    void anonymousLogin_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("token");
        const QString unchanged = QStringLiteral("unchanged");
        QTest::newRow("good") << QStringLiteral(R"({"code": 200, "data": {"accessToken": "t1"}})") << true
                              << QStringLiteral("t1");
        // A missing token is accepted and overwrites the output with an empty string. Callers
        // can't take a true result as proof of a token. A token of the wrong type, as in the row
        // with 5, is refused instead.
        QTest::newRow("no token") << QStringLiteral(R"({"code": 200, "data": {}})") << true << QString();
        QTest::newRow("code 401") << QStringLiteral(R"({"code": 401, "data": {"accessToken": "t1"}})") << false
                                  << unchanged;
        // The code is compared as a number; the text "200" does not pass for 200.
        QTest::newRow("code as text") << QStringLiteral(R"({"code": "200", "data": {"accessToken": "t"}})")
                                      << false << unchanged;
        QTest::newRow("no code") << QStringLiteral(R"({"data": {"accessToken": "t"}})") << false << unchanged;
        QTest::newRow("no data") << QStringLiteral(R"({"code": 200})") << false << unchanged;
        QTest::newRow("data not object") << QStringLiteral(R"({"code": 200, "data": "x"})") << false << unchanged;
        QTest::newRow("token not text") << QStringLiteral(R"({"code": 200, "data": {"accessToken": 5}})") << false
                                        << unchanged;
        QTest::newRow("garbage") << QStringLiteral("\x01\x02 not json") << false << unchanged;
        QTest::newRow("not object") << QStringLiteral("200") << false << unchanged;
    }
    void anonymousLogin() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(QString, token);
        if (!ok) {
            ExpectFailureLog("音乐平台匿名登录失败：");
        }
        QString out = QStringLiteral("unchanged");
        QCOMPARE(BeanConvertUtils::JStr2OpenMusicAnonymous(json, out), ok);
        QCOMPARE(out, token);
    }

    // The body holds no secret field, so it has to appear unaltered. The closing $ makes it the
    // end of the message, and escaping keeps its braces from being read as pattern syntax.
    void failureLogCarriesTheBody() {
        const QString body = QStringLiteral(R"({"code": 401, "msg": "expired"})");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("刷新音乐平台Token失败：") +
                                                              QRegularExpression::escape(body) + QLatin1Char('$')));
        QVERIFY(!BeanConvertUtils::JStr2OpenMusicAccessToken(body));
    }

    // Whatever a refused body holds, parsed or not, the values of its secret
    // fields stay out of the log; the rest of it is logged as it came.
    void failureLogMasksSecrets_data() {
        // Bytes, not QString, so that a row can hold invalid UTF-8; decoding happens at the call.
        QTest::addColumn<QByteArray>("body");  // as received
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QStringList>("shown");
        // Masking reaches into nested objects and arrays, and turns the bare number 123456 into
        // the string "***". The spacing of the original body is expected to survive.
        QTest::newRow("object")
            << QByteArray(R"({"code": 401, "data": {"accessToken": "T0KEN-1", "list": [{"refresh_token": "R-2"}], )"
                          R"("password": 123456}})")
            << QStringList{"T0KEN-1", "R-2", "123456"}
            << QStringList{R"({"code": 401, "data": {"accessToken": "***", "list": [{"refresh_token": "***"}], )"
                           R"("password": "***"}})"};
        // The body breaks off inside a later field, so it can't be parsed as JSON and the secrets
        // have to be found in the plain text.
        QTest::newRow("cut short") << Reply("login_reply_cut_short.json")
                                   << QStringList{"rel-secret-ACCESS-9Q7W", "rel-secret-REFRESH-3E5R"}
                                   << QStringList{"{\"code\":200,\"data\":{\"accessToken\":\"***\","
                                                  "\"refreshToken\":\"***\",\"expires"};
        // The text up to the value's opening quote takes 35 characters, so 45 leave 10 of the
        // token, "rel-secret", without a closing quote. The unfinished value still has to be
        // masked, and the mask comes with a closing quote.
        QTest::newRow("cut inside a token") << Reply("login_reply_cut_short.json").left(45)
                                            << QStringList{"rel-secret"}
                                            << QStringList{R"({"code":200,"data":{"accessToken":"***")"};
        // fromUtf8 puts replacement characters where bytes are invalid. The text around them stays
        // readable, and the value of shToken is still masked.
        QTest::newRow("invalid UTF-8") << Reply("reply_invalid_utf8_with_token.json") << QStringList{"shTok7"}
                                       << QStringList{"coedGstit", R"({"shToken":"***"}}})"};
        // Three forms outside JSON: a password in a URL, a token in a query string and an
        // Authorization header, whose scheme word goes too. The user name u and state=s remain,
        // which shows the mask stops at the value's end.
        QTest::newRow("page quoting a request")
            << QByteArray("<p>GET https://u:pa55word@h/cb?token=tk-12345&state=s failed</p>\n"
                          "Authorization: Bearer bt-67890\n</html>")
            << QStringList{"pa55word", "tk-12345", "bt-67890"}
            << QStringList{"<p>GET https://u:***@h/cb?token=***&state=s failed</p>", "Authorization: ***\n</html>"};
    }
    void failureLogMasksSecrets() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, secrets);
        QFETCH(QStringList, shown);
        test::CopyToCorpus("VYNOA_REPLY_CORPUS", body);
        // The registered expectation only proves that a warning came; this log keeps its text so
        // the body can be inspected.
        test::MessageLog log;
        log.Clear();
        ExpectFailureLog("获取音乐平台账号信息失败：");
        QVERIFY(!BeanConvertUtils::JStr2OpenMusicUserInfo(QString::fromUtf8(body)));
        const QString failure = QStringLiteral("获取音乐平台账号信息失败：");
        const QStringList lines = log.Lines(QtWarningMsg, failure);
        // Exactly one line: the checks below read only the first, so a second could carry a secret
        // unnoticed.
        QCOMPARE(lines.size(), 1);
        // Cuts off everything up to and including the failure text, leaving the body as it was
        // logged.
        const QString logged = lines.first().mid(lines.first().indexOf(failure) + failure.size());
        for (const QString& secret : secrets) {
            QVERIFY2(!logged.contains(secret), qPrintable(logged));
        }
        for (const QString& text : shown) {
            QVERIFY2(logged.contains(text), qPrintable(logged));
        }
    }

    // A body that is no JSON is logged cut short; a JSON one whole.
    void failureLogCutsLongGarbage() {
        // Of 2000 characters, 512 and an ellipsis are expected. The same text wrapped in JSON
        // makes 2024 characters, and all of them have to be logged.
        const QString garbage = QString(2000, QLatin1Char('x'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("获取音乐平台账号信息失败：x{512}…$")));
        QVERIFY(!BeanConvertUtils::JStr2OpenMusicUserInfo(garbage));
        const QString long_json = QStringLiteral(R"({"code": 500, "msg": "%1"})").arg(garbage);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("获取音乐平台账号信息失败：") +
                                                QRegularExpression::escape(long_json) + QLatin1Char('$')));
        QVERIFY(!BeanConvertUtils::JStr2OpenMusicUserInfo(long_json));
    }

    // An empty message is a valid reply, while a missing one is refused. Extra fields are ignored.
    void chatReply_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("message") << QStringLiteral(R"({"message": "你好", "extra": 1})") << true;
        QTest::newRow("empty message") << QStringLiteral(R"({"message": ""})") << true;
        QTest::newRow("no message") << QStringLiteral(R"({"text": "x"})") << false;
        QTest::newRow("message not text") << QStringLiteral(R"({"message": 5})") << false;
        QTest::newRow("array") << QStringLiteral(R"(["message"])") << false;
        QTest::newRow("garbage") << QStringLiteral("<html>") << false;
    }
    void chatReply() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        if (!ok) {
            ExpectFailureLog("解析对话失败：");
        }
        std::shared_ptr<ChatInfo> info;
        // The pointer starts out null and has to stay so on refusal. The singer id is not one this
        // test loads, hence the empty avatar path on success.
        QCOMPARE(BeanConvertUtils::JStr2ChatInfo(QStringLiteral("unknown-singer"), json, info), ok);
        QCOMPARE(info != nullptr, ok);
        if (ok) {
            // The expected text is read from the same JSON with Qt's parser, which spares the
            // table a column.
            QCOMPARE(info->GetMessage(), QJsonDocument::fromJson(json.toUtf8()).object().value("message").toString());
            QVERIFY(info->GetAvatarPath().isEmpty());
        }
    }

    // The partner's picture comes from the singer catalogue, when cached.
    void chatReplyTakesTheSingersPicture() {
        const QString picture_name = QStringLiteral("0123456789abcdef0123456789abcdef");
        SingerCenter::GetInstance()->LoadSingerByUserJsonData(QJsonArray{QJsonObject{
            {"id", "chat-singer"}, {"font", "f"}, {"track_image_url", "https://cdn.example/" + picture_name}}});
        const auto singer = SingerCenter::GetInstance()->GetSingerById(QStringLiteral("chat-singer"));
        QVERIFY(singer);
        const QString path = singer->GetLocalImagePath();
        QVERIFY(!path.isEmpty());
        // Clears a picture left by an earlier run that stopped before its own cleanup; otherwise
        // the first conversion would already find one.
        QFile::remove(path);
        std::shared_ptr<ChatInfo> info;
        QVERIFY(BeanConvertUtils::JStr2ChatInfo(QStringLiteral("chat-singer"), R"({"message": "m"})", info));
        QVERIFY(info->GetAvatarPath().isEmpty());
        // An empty file is enough: the path is reported because the file exists, whatever it
        // holds. Between the two conversions nothing else changes.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(BeanConvertUtils::JStr2ChatInfo(QStringLiteral("chat-singer"), R"({"message": "m"})", info));
        QCOMPARE(info->GetAvatarPath(), path);
        QFile::remove(path);
    }

    // Absent fields are tolerated, as the bare {} element shows, but one wrong type at any depth
    // tried here refuses the whole list.
    void serverList_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("servers");  // -1: refused
        QTest::newRow("empty") << QStringLiteral(R"({"servers": []})") << 0;
        QTest::newRow("two bare") << QStringLiteral(R"({"servers": [{}, {"description": "d"}]})") << 2;
        QTest::newRow("no servers") << QStringLiteral(R"({"server": []})") << -1;
        QTest::newRow("servers null") << QStringLiteral(R"({"servers": null})") << -1;
        QTest::newRow("element not object") << QStringLiteral(R"({"servers": ["x"]})") << -1;
        QTest::newRow("meta0 not object") << QStringLiteral(R"({"servers": [{"meta0": "x"}]})") << -1;
        QTest::newRow("types not array") << QStringLiteral(R"({"servers": [{"wave": {"types": "a"}}]})") << -1;
        QTest::newRow("endpoint not text") << QStringLiteral(R"({"servers": [{"meta1": {"endpoint": 1}}]})") << -1;
        QTest::newRow("singer not object") << QStringLiteral(R"({"servers": [{"singers": [1]}]})") << -1;
        QTest::newRow("conf wave not text")
            << QStringLiteral(R"({"servers": [{"singers": [{"conf": {"wave": {}}}]}]})") << -1;
        QTest::newRow("garbage") << QStringLiteral("{") << -1;
    }
    void serverList() {
        QFETCH(QString, json);
        QFETCH(int, servers);
        if (servers < 0) {
            ExpectFailureLog("解析内部服务列表失败：");
        }
        // Starting with one element tells the outcomes apart: a refusal leaves 1, while success
        // replaces the content, so two servers give 2 and not 3.
        QList<std::shared_ptr<DebugServerInfo>> list{std::make_shared<DebugServerInfo>()};
        QCOMPARE(BeanConvertUtils::JStr2DebugServerInfoList(json, list), servers >= 0);
        QCOMPARE(list.size(), servers >= 0 ? servers : 1);  // unchanged on failure
    }

    void qrCode_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("good") << QStringLiteral(R"({"code": 200, "data": {"qrCodeUrl": "u", "uniKey": "k"}})")
                              << true << QStringLiteral("u") << QStringLiteral("k");
        QTest::newRow("missing key") << QStringLiteral(R"({"code": 200, "data": {"qrCodeUrl": "u"}})") << true
                                     << QStringLiteral("u") << QString();
        // The url is readable here, yet both outputs have to stay "-": neither is written when the
        // other field is bad.
        QTest::newRow("key not text") << QStringLiteral(R"({"code": 200, "data": {"qrCodeUrl": "u", "uniKey": []}})")
                                      << false << QStringLiteral("-") << QStringLiteral("-");
        QTest::newRow("code 500") << QStringLiteral(R"({"code": 500})") << false << QStringLiteral("-")
                                  << QStringLiteral("-");
    }
    void qrCode() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(QString, url);
        QFETCH(QString, key);
        if (!ok) {
            ExpectFailureLog("获取音乐平台二维码失败：");
        }
        QString out_url = QStringLiteral("-");
        QString out_key = QStringLiteral("-");
        QCOMPARE(BeanConvertUtils::JStr2OpenMusicQRCode(json, out_url, out_key), ok);
        QCOMPARE(out_url, url);
        QCOMPARE(out_key, key);
    }

    // False here means "not logged in yet", not a failure: status and message are still filled in.
    // Callers have to look at the status to tell waiting from a malformed reply, which leaves both
    // untouched.
    void qrResultWaiting() {
        QString message;
        int status = 800;
        QVERIFY(!BeanConvertUtils::JStr2OpenMusicQRReuslt(
            QStringLiteral(R"({"code": 200, "data": {"status": 802, "msg": "scanned"}})"), message, status));
        QCOMPARE(status, 802);
        QCOMPARE(message, QStringLiteral("scanned"));
    }

    void qrResultLoggedInStoresTokenEncrypted() {
        ModelProvider* hub = ModelProvider::GetInstance();
        QString message;
        int status = 800;
        // Taken before the call, so that the expiry can be measured from a moment no later than
        // the conversion.
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(BeanConvertUtils::JStr2OpenMusicQRReuslt(
            QStringLiteral(
                R"({"code": 200, "data": {"status": 803, "msg": "ok", "accessToken": {"refreshToken": "r-123"}}})"),
            message, status));
        QCOMPARE(status, 803);
        QCOMPARE(message, QStringLiteral("ok"));

        // Read back through the provider, the stored value must be present, must not contain the
        // plain token, and must decrypt to it again.
        const QString stored = hub->GetStringValue("account", "account_openmusic_refresh_token", QString());
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(QStringLiteral("r-123")));
        QCOMPARE(CryptoUtils::DecryptString(stored), QStringLiteral("r-123"));

        // The pattern has to match the stored text exactly, or the date comes out invalid. It
        // holds whole seconds, so fractions are lost.
        const QDateTime expiry = QDateTime::fromString(
            hub->GetStringValue("account", "account_refresh_token_expire_date", QString()),
            QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY(expiry.isValid());
        const qint64 seconds = before.secsTo(expiry);
        // 20 days are 1,728,000 seconds; 1,727,994 up to exactly that number is accepted, leaving
        // a little room for rounding and running time.
        QVERIFY2(seconds >= 20 * 86400 - 6 && seconds <= 20 * 86400, qPrintable(QString::number(seconds)));
    }

    void qrResultMalformed_data() {
        QTest::addColumn<QString>("json");
        // Status 803 and the message are fine on their own, but the bad token has to keep both
        // from being written.
        QTest::newRow("token not object")
            << QStringLiteral(R"({"code": 200, "data": {"status": 803, "msg": "ok", "accessToken": "r"}})");
        QTest::newRow("status as text") << QStringLiteral(R"({"code": 200, "data": {"status": "803"}})");
        // A fractional status is refused, not truncated to 803.
        QTest::newRow("status fraction") << QStringLiteral(R"({"code": 200, "data": {"status": 803.5}})");
        QTest::newRow("no data") << QStringLiteral(R"({"code": 200})");
        QTest::newRow("garbage") << QStringLiteral("{{{");
    }
    void qrResultMalformed() {
        QFETCH(QString, json);
        ExpectFailureLog("获取音乐平台二维码失败：");
        QString message = QStringLiteral("unchanged");
        int status = 800;
        QVERIFY(!BeanConvertUtils::JStr2OpenMusicQRReuslt(json, message, status));
        QCOMPARE(status, 800);
        QCOMPARE(message, QStringLiteral("unchanged"));
    }

    // An empty body is refused with the same warning as a reply whose code is not 200.
    void userInfo_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("good") << QStringLiteral(R"({"code": 200, "data": {"nickname": "n"}})") << true;
        QTest::newRow("code 401") << QStringLiteral(R"({"code": 401})") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void userInfo() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        if (!ok) {
            ExpectFailureLog("获取音乐平台账号信息失败：");
        }
        QCOMPARE(BeanConvertUtils::JStr2OpenMusicUserInfo(json), ok);
    }

private:
    // Removes the directory and its contents when the test object is destroyed, so stored account
    // values do not outlast the run.
    QTemporaryDir dir_;
};

// The class with Q_OBJECT is defined in this source file, so its generated .moc has to be included
// after it.
QTEST_MAIN(TestBeanConvertUtils)
#include "test_bean_convert_utils.moc"
