/*
 * Pins the shared constants and two helpers built on them, so an edit that changes a listed value,
 * an endpoint or a rule fails here. Most slots compare a constant with a literal, or with a second
 * constant that must stay in step with it. The endpoint check runs once for each table row and
 * joins base and path again. The breath check writes to a global flag, so it has to put the old
 * value back before it ends.
 */
#include <QtTest>

#include "ai/engine/split_util.h"
#include "common/Constants.h"

using namespace vynoa;

class TestConstants : public QObject {
    Q_OBJECT
private slots:
    void importFilterSuffixes() {
        const QStringList parts = AUDIO_IMPORT_FILTER.split(' ');
        QCOMPARE(parts.size(), 8);
        QStringList suffixes;
        // The loop variable is a copy because remove() edits in place: "*.mp3" becomes "mp3" while
        // the split list stays as it was.
        for (QString p : parts) suffixes << p.remove("*.");
        QCOMPARE(suffixes, QStringList({"mp3", "wav", "flac", "ape", "m4a", "ogg", "mp4", "mp2"}));
    }

    void presetsAndNames() {
        QCOMPARE(REVERB_PRESET_NAMES.size(), 6);
        QCOMPARE(REVERB_PRESET_DB.size(), 6);
        QCOMPARE(REVERB_PRESET_NAMES.at(2), QString("Plate1"));
        QCOMPARE(REVERB_PRESET_DB.at(2), -25.0f);
        // The two lists differ at index 0 and must agree from index 1 on, so an index above 0
        // names the same entry in both.
        QVERIFY(CURVE_NAMES.at(0) != PARAMS_EDIT_NAMES.at(0));
        QCOMPARE(CURVE_NAMES.mid(1), PARAMS_EDIT_NAMES.mid(1));
        QVERIFY(!BEAT_DENOMINATORS.contains(3) && !BEAT_DENOMINATORS.contains(32));
        QVERIFY(BEAT_DENOMINATORS.contains(1) && BEAT_DENOMINATORS.contains(16));
        QCOMPARE(AES_KEY.size(), 32);
    }

    void projectVersion() {
        QCOMPARE(PROJECT_FILE_VERSION.toString(), QString("3.0.1"));
        QVERIFY(QVersionNumber(3, 0, 2) > PROJECT_FILE_VERSION);
        QVERIFY(QVersionNumber(3, 0, 0) < PROJECT_FILE_VERSION);
    }

    void endpoints_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::newRow("chat") << URL_CHAT << SERVER_BASE_URL << "/chatter/chat";
        QTest::newRow("refresh") << URL_ACCOUNT_REFRESH << SERVER_BASE_URL << "/account/refresh";
        QTest::newRow("logout") << URL_ACCOUNT_LOGOUT << SERVER_BASE_URL << "/account/logout_ext";
        QTest::newRow("diag") << URL_DIAG_UPLOAD << SERVER_BASE_URL << "/diag/upload";
        QTest::newRow("anonymous") << URL_MUSIC_LOGIN_ANONYMOUS << MUSIC_API_BASE_URL
                                   << "/openapi/music/basic/oauth2/login/anonymous";
        QTest::newRow("user info") << URL_MUSIC_USER_INFO << MUSIC_API_BASE_URL
                                   << "/openapi/music/basic/user/info/bytoken/get/v2";
    }
    void endpoints() {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(QString, path);
        QCOMPARE(url, base + path);
        QVERIFY(base.startsWith("https://"));
        QVERIFY(!base.endsWith('/'));
        // Parsing the whole address shows that the base ends exactly where the path begins.
        QCOMPARE(QUrl(url).path(), path);
    }

    void rebase() {
        // The new base ends in a slash and the path starts with one; the result must hold just one
        // of them.
        QCOMPARE(RebaseUrl(URL_CHAT, SERVER_BASE_URL, "http://127.0.0.1:8080/"),
                 QString("http://127.0.0.1:8080/chatter/chat"));
        QCOMPARE(RebaseUrl(URL_CHAT, SERVER_BASE_URL, QString()), URL_CHAT);
        QCOMPARE(RebaseUrl(URL_MUSIC_USER_INFO, SERVER_BASE_URL, "http://127.0.0.1:1"), URL_MUSIC_USER_INFO);
        // Starting with the text of the base is not enough. Here the host name goes on after it,
        // so this is another host and the address must come back unchanged.
        QCOMPARE(RebaseUrl(SERVER_BASE_URL + ".evil/x", SERVER_BASE_URL, "http://127.0.0.1:1"),
                 SERVER_BASE_URL + ".evil/x");
    }

    void breathThreshold() {
        QCOMPARE(FLAGS_min_insert_breath_in_sec, 0.3);
        QCOMPARE(BreathThresholdSeconds(), 0.3);
        FLAGS_min_insert_breath_in_sec = 0.5;  // above 0.3 acts as 0.3
        QCOMPARE(BreathThresholdSeconds(), 0.3);
        FLAGS_min_insert_breath_in_sec = 0.2;
        QCOMPARE(BreathThresholdSeconds(), 0.2);
        FLAGS_min_insert_breath_in_sec = 0.3;
    }
};

QTEST_APPLESS_MAIN(TestConstants)
#include "test_constants.moc"
