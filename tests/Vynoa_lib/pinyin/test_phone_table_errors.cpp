// Phone-table loaders on documents that are missing, broken or malformed.
// The maps are process-wide, so the functions run in order and build on each
// other: nothing is loaded before the valid documents at the end.
#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QtTest>

#include "util/pinyin/phone_map.h"

using vynoa::PhoneIds;
using vynoa::PhoneNames;

namespace {

// The result starts with the two bytes FF FE and then holds two bytes per UTF-16 unit, low byte
// first.
QByteArray Utf16WithBom(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder(text);
}

}  // namespace

class TestPhoneTableErrors : public QObject {
    Q_OBJECT

private slots:
    void missingFileLeavesMapsEmpty() {
        QFile set_file(QStringLiteral("/nonexistent/phone_set.xml"));
        QFile map_file(QStringLiteral("/nonexistent/sr_phone2tts.xml"));
        QVERIFY(!vynoa::LoadPhoneSet(&set_file));
        QVERIFY(!vynoa::LoadPhoneMap(&map_file));
        // A null device is refused like a file that cannot be opened.
        QVERIFY(!vynoa::LoadPhoneSet(nullptr));
        QVERIFY(vynoa::PhoneSet().empty());
        QVERIFY(vynoa::PhoneMap().empty());
        QCOMPARE(vynoa::PinyinToPhoneNames("la"), PhoneNames{});
        // Without a phone set each name maps to 0, so asking before a load gives zeros instead of
        // an error.
        QCOMPARE(vynoa::PhoneNamesToIds(PhoneNames{"l", "a_h", "a_h"}), (PhoneIds{0, 0, 0}));
    }

    void brokenDocumentIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the data starts with a zero byte; without it the array would
        // end there and repeat the empty row.
        QTest::newRow("not xml") << QByteArray("\x00\x01\x02 binary", 10);
        // The item is complete and valid on its own, and only the end tag of the root is absent.
        // The map must still stay empty, so nothing may be stored before the whole document has
        // parsed.
        QTest::newRow("unclosed") << QByteArray("<phoneMap><item to=\"l a t1\" from=\"l a_h a_h\"/>");
        // The 21 bytes are the 2-byte mark, nine whole characters and half of the tenth.
        QTest::newRow("truncated utf-16") << Utf16WithBom(QStringLiteral("<phoneSet><phone name=\"x\" id=")).left(21);
    }
    void brokenDocumentIsRefused() {
        QFETCH(QByteArray, bytes);
        QBuffer set_buffer(&bytes);
        QVERIFY(!vynoa::LoadPhoneSet(&set_buffer));
        // The buffer was passed in closed, so the loader opened it itself and must close it even
        // after a failure.
        QVERIFY(!set_buffer.isOpen());
        QBuffer map_buffer(&bytes);
        QVERIFY(!vynoa::LoadPhoneMap(&map_buffer));
        QVERIFY(vynoa::PhoneSet().empty());
        QVERIFY(vynoa::PhoneMap().empty());
    }

    void malformedPhonesAreSkipped() {
        QByteArray bytes = Utf16WithBom(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
            "<phoneSet lang=\"zh-CN\" version=\"1.0\">\n"
            "  <syllableStructure><vowelCount min=\"0\" max=\"2\"/></syllableStructure>\n"
            "  <phone name=\"l\" id=\"73\"><feature>consonant</feature></phone>\n"
            "  <phone name=\"a_h\" id=\"17\"/>\n"
            "  <phone name=\"l\" id=\"99\"/>\n"          // repeated: the first wins
            "  <phone name=\"\" id=\"5\"/>\n"            // no name
            "  <phone id=\"6\"/>\n"                      // no name
            "  <phone name=\"bad\" id=\"x1\"/>\n"        // id not decimal
            "  <other name=\"-sil-\" id=\"3\"/>\n"       // any element counts
            "</phoneSet>\n"));
        QBuffer buffer(&bytes);
        QVERIFY(vynoa::LoadPhoneSet(&buffer));
        // Three of the seven elements with an id are left: the second l does not replace 73, and
        // the nameless phones and the one with a bad id are dropped.
        const std::map<std::string, int32_t> expected{{"l", 73}, {"a_h", 17}, {"-sil-", 3}};
        QVERIFY(vynoa::PhoneSet() == expected);
        // The empty name gives 0 even though the document had a phone with an empty name.
        QCOMPARE(vynoa::PhoneNamesToIds(PhoneNames{"", "bad", "l"}), (PhoneIds{0, 0, 73}));
    }

    // The key is the first two parts of "to" joined without the tone, so "l en t4" is found as
    // len. Only la and len remain of the seven items.
    void malformedItemsAreSkipped() {
        QByteArray bytes = Utf16WithBom(QStringLiteral(
            "<phoneMap lang=\"zh-CN\" source=\"SrPhone\" target=\"TtsSyllable\">\n"
            "  <item to=\"l a t1\" from=\"l a_h a_h\"/>\n"
            "  <item to=\"l a t2\" from=\"l a_l a_h\"/>\n"      // later tone: first wins
            "  <item to=\"l en t4\" from=\"l el_h nn_l\"/>\n"
            "  <item to=\"b a t1\" from=\"b a_h\"/>\n"          // two names only
            "  <item to=\"d a t1\" from=\"d  a_h\"/>\n"         // empty middle name
            "  <item to=\"M A t1\" from=\"m a_h a_h\"/>\n"      // key not lower case
            "  <item from=\"g a_h a_h\"/>\n"                    // no key
            "</phoneMap>\n"));
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));  // an open device is used as it is
        QVERIFY(vynoa::LoadPhoneMap(&buffer));
        // The loader closes only what it opened: this buffer was open before the call and stays
        // so.
        QVERIFY(buffer.isOpen());
        QCOMPARE(vynoa::PhoneMap().size(), std::size_t(2));
        QCOMPARE(vynoa::PinyinToPhoneNames("la"), (PhoneNames{"l", "a_h", "a_h"}));
        QCOMPARE(vynoa::PinyinToPhoneNames("len"), (PhoneNames{"l", "el_h", "nn_l"}));
        QCOMPARE(vynoa::PinyinToPhoneNames("ba"), PhoneNames{});
        // Needs the phone set stored by malformedPhonesAreSkipped, which gives 73 for l and 17 for
        // a_h, so this function must stay after it.
        QCOMPARE(vynoa::PhoneNamesToIds(vynoa::PinyinToPhoneNames("la")), (PhoneIds{73, 17, 17}));
    }
};

QTEST_APPLESS_MAIN(TestPhoneTableErrors)
#include "test_phone_table_errors.moc"
