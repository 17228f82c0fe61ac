// What of a request or a reply may be logged: JSON bodies (whole, cut short,
// broken), query items and form fields, header lines and a URL's password
// masked; a JSON body stays JSON; everything else kept as it came.
#include <QJsonDocument>
#include <QTest>

#include "models/kavu/SecretMask.h"

using Kavu::SecretMask;

class TestKavuSecretMask : public QObject {
    Q_OBJECT
private slots:
    void masks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("members at any depth")
            << R"({"code": 401, "data": {"accessToken": "T0KEN", "list": [{"refresh_token": "R"}]}})"
            << R"({"code": 401, "data": {"accessToken": "***", "list": [{"refresh_token": "***"}]}})";
        QTest::newRow("numbers masked, literals kept")
            << R"({"password": 123456, "sign": -1.5e3, "token": null, "session_token": false})"
            << R"({"password": "***", "sign": "***", "token": null, "session_token": false})";
        QTest::newRow("every value under a secret name")
            << R"({"accessToken": {"refreshToken": "R1", "expires": 5, "ids": ["a", 1]}, "tokens": ["x"], "n": "y"})"
            << R"({"accessToken": {"refreshToken": "***", "expires": "***", "ids": ["***", "***"]}, )"
               R"("tokens": ["***"], "n": "y"})";
        // (Rows with backslashes or an odd number of quotes are written
        // without raw strings, which moc does not read.)
        QTest::newRow("name written with escapes")
            << "{\"\\u0074oken\": \"abc\", \"Pass\\u0077ord\": \"def\", \"a\\\"b\": \"c\"}"
            << "{\"\\u0074oken\": \"***\", \"Pass\\u0077ord\": \"***\", \"a\\\"b\": \"c\"}";
        QTest::newRow("value with escaped quotes") << "{\"authorization\": \"Bearer \\\"x\\\", y\", \"z\": 1}"
                                                   << R"({"authorization": "***", "z": 1})";
        QTest::newRow("cut after a value")
            << "{\"code\":200,\"data\":{\"accessToken\":\"rel-ACCESS\",\"refreshToken\":\"rel-REFRESH\",\"expires"
            << "{\"code\":200,\"data\":{\"accessToken\":\"***\",\"refreshToken\":\"***\",\"expires";
        QTest::newRow("cut inside a value") << "{\"code\":200,\"data\":{\"accessToken\":\"rel-AC"
                                            << R"({"code":200,"data":{"accessToken":"***")";
        QTest::newRow("cut after an escape") << "{\"token\":\"ab\\" << R"({"token":"***")";
        QTest::newRow("broken escapes and control characters")
            << QString::fromUtf8("{\"coed\n\\\xef\xbf\xbd\x01" "a\":{\"sss\\oken\":{\"shToken\":\"shTok7\"}}}")
            << QString::fromUtf8("{\"coed\n\\\xef\xbf\xbd\x01" "a\":{\"sss\\oken\":{\"shToken\":\"***\"}}}");
        QTest::newRow("value that is no JSON") << R"({"token": abc-def, "a": 1, "password": x y})"
                                              << R"({"token": "***", "a": 1, "password": "***"})";
        QTest::newRow("query items") << "https://h/p?access_token=abc&x=1&Signature=s%2Fg#f"
                                     << "https://h/p?access_token=***&x=1&Signature=***#f";
        QTest::newRow("form fields") << "clientId=c&sign=ZXhh+/=&bizContent={}&accessToken="
                                     << "clientId=c&sign=***&bizContent={}&accessToken=";
        QTest::newRow("header lines") << "Authorization: Bearer abc.def\r\nAccept: */*\nCookie: a=1; b=2\n"
                                      << "Authorization: ***\r\nAccept: */*\nCookie: ***\n";
        QTest::newRow("password of a URL") << "proxy https://user:pa55@host:8080/x, ftp://anon@h/"
                                           << "proxy https://user:***@host:8080/x, ftp://anon@h/";
        QTest::newRow("error text quoting a URL")
            << "Error transferring https://h/a?token=t1&sign=s1 - server replied: Forbidden"
            << "Error transferring https://h/a?token=***&sign=*** - server replied: Forbidden";
        QTest::newRow("fields inside a JSON string")
            << "{\"msg\": \"GET /?token=abc&state=1 failed\", \"hint\": \"Authorization: Bearer x\\ny\"}"
            << R"({"msg": "GET /?token=***&state=1 failed", "hint": "Authorization: ***"})";
        QTest::newRow("nothing secret") << R"({"code": 500, "msg": "not found: /x?id=3", "url": "https://h/t"})"
                                        << R"({"code": 500, "msg": "not found: /x?id=3", "url": "https://h/t"})";
        // Names are matched by their parts: a word that holds one is taken
        // for a secret name.
        QTest::newRow("word holding a secret name") << R"({"msg": "design: signal=ok?"})"
                                                    << R"({"msg": "design: ***"})";
        QTest::newRow("plain text") << "server replied: Forbidden (sign in again)"
                                    << "server replied: Forbidden (sign in again)";
        QTest::newRow("empty") << QString() << QString();
    }
    void masks() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(SecretMask::apply(text), masked);
        // A JSON text stays JSON.
        if (!QJsonDocument::fromJson(text.toUtf8()).isNull()) {
            QVERIFY(!QJsonDocument::fromJson(SecretMask::apply(text).toUtf8()).isNull());
        }
    }

    void secretNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        for (const char* name : {"accessToken", "refresh_token", "X-Auth-Token", "password", "passwd", "pwd",
                                 "Authorization", "Proxy-Authorization", "Set-Cookie", "client_secret", "sign",
                                 "Signature", "credentials", "apiKey", "private_key"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        }
        for (const char* name : {"code", "msg", "uniKey", "qrCodeUrl", "status", "phone_number", "singers"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        }
    }
    void secretNames() {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(SecretMask::isSecretName(name), secret);
    }
};

QTEST_GUILESS_MAIN(TestKavuSecretMask)
#include "test_kavu_secret_mask.moc"
