// The shipped phone set and phone map, loaded from the embedded resources.
#include <QFile>
#include <QtTest>

#include <gflags/gflags.h>

#include "util/pinyin/phone_map.h"

using vynoa::PhoneIds;
using vynoa::PhoneNames;

// Lets both types be stored in a QVariant, which the typed columns of syllableToPhones_data need.
Q_DECLARE_METATYPE(PhoneNames)
Q_DECLARE_METATYPE(PhoneIds)

class TestPhoneTables : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other functions and skips them if a check here fails. The
    // tests below read the tables filled here.
    void initTestCase() {
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        QVERIFY(vynoa::LoadPhoneMap(&map_file));
        QVERIFY(vynoa::LoadPhoneSet(&set_file));
        // The files were handed over closed, so the loaders opened them and have to close them
        // again.
        QVERIFY(!map_file.isOpen());
        QVERIFY(!set_file.isOpen());
    }

    void tablesHoldTheWholeInventory() {
        QCOMPARE(vynoa::PhoneSet().size(), std::size_t(150));
        QCOMPARE(vynoa::PhoneMap().size(), std::size_t(569));
        QCOMPARE(vynoa::PhoneSet().at("&"), 1);
        QCOMPARE(vynoa::PhoneSet().at("-sil-"), vynoa::kSilencePhoneId);
        QCOMPARE(vynoa::PhoneSet().at("-sp-"), vynoa::kShortPausePhoneId);
        QCOMPARE(vynoa::PhoneSet().at("zzzur_m"), 150);
        // The keys are sorted by byte value, so & comes before the names that start with a hyphen
        // or a letter. In the map zyi is last, since y sorts after the second letter of syllables
        // such as zuo.
        QCOMPARE(vynoa::PhoneSet().begin()->first, std::string("&"));
        QCOMPARE(vynoa::PhoneMap().begin()->first, std::string("a"));
        QCOMPARE(vynoa::PhoneMap().rbegin()->first, std::string("zyi"));
    }

    // Keys must match exactly. A tone digit, upper case or an unlisted syllable gives three empty
    // names, which then turn into three zeros.
    void syllableToPhones_data() {
        QTest::addColumn<QString>("syllable");
        QTest::addColumn<PhoneNames>("names");
        QTest::addColumn<PhoneIds>("ids");
        QTest::newRow("la") << "la" << PhoneNames{"l", "a_h", "a_h"} << PhoneIds{73, 17, 17};
        QTest::newRow("ba") << "ba" << PhoneNames{"b", "a_h", "a_h"} << PhoneIds{20, 17, 17};
        QTest::newRow("zero initial a") << "a" << PhoneNames{"ga", "a_h", "a_h"} << PhoneIds{48, 17, 17};
        QTest::newRow("zero initial e") << "e" << PhoneNames{"ge", "el_h", "el_h"} << PhoneIds{49, 36, 36};
        QTest::newRow("zi apical") << "zi" << PhoneNames{"z", "if_h", "if_h"} << PhoneIds{130, 59, 59};
        // zi and zyi share the initial z, id 130, and differ only in the vowel parts, if_h against
        // i_h.
        QTest::newRow("zyi true i") << "zyi" << PhoneNames{"z", "i_h", "i_h"} << PhoneIds{130, 64, 64};
        QTest::newRow("zhuang") << "zhuang" << PhoneNames{"zhu", "aa_h", "ng_h"} << PhoneIds{132, 8, 82};
        QTest::newRow("fiao tone 4 only") << "fiao" << PhoneNames{"fu", "aa_h", "o_l"} << PhoneIds{46, 8, 94};
        QTest::newRow("len tone 4 only") << "len" << PhoneNames{"l", "el_h", "nn_l"} << PhoneIds{73, 36, 87};
        QTest::newRow("toned") << "la1" << PhoneNames{} << PhoneIds{0, 0, 0};
        QTest::newRow("upper case") << "LA" << PhoneNames{} << PhoneIds{0, 0, 0};
        QTest::newRow("r") << "r" << PhoneNames{} << PhoneIds{0, 0, 0};
        QTest::newRow("ng") << "ng" << PhoneNames{} << PhoneIds{0, 0, 0};
        QTest::newRow("inner digit") << "shen2me" << PhoneNames{} << PhoneIds{0, 0, 0};
        QTest::newRow("empty") << "" << PhoneNames{} << PhoneIds{0, 0, 0};
    }
    void syllableToPhones() {
        QFETCH(QString, syllable);
        QFETCH(PhoneNames, names);
        QFETCH(PhoneIds, ids);
        const PhoneNames got = vynoa::PinyinToPhoneNames(syllable.toStdString());
        QCOMPARE(got, names);
        // Converts the names just found, not the expected ones, so the row checks the whole path
        // from syllable to ids.
        QCOMPARE(vynoa::PhoneNamesToIds(got), ids);
    }

    void unknownPhoneNamesGiveZero() {
        // An unknown name gives 0 in its own place and leaves its neighbours alone.
        QCOMPARE(vynoa::PhoneNamesToIds(PhoneNames{"-sil-", "", "no_such"}), (PhoneIds{3, 0, 0}));
        QCOMPARE(vynoa::PhoneNamesToIds(PhoneNames{"-sp-", "-sp-", "-sil-"}), (PhoneIds{4, 4, 3}));
    }

    // Every syllable of the map must be singable: three phones the set knows,
    // an initial without pitch level and two vowel parts with one.
    void everySyllableUsesKnownPhones() {
        for (const auto& [syllable, names] : vynoa::PhoneMap()) {
            const PhoneIds ids = vynoa::PhoneNamesToIds(names);
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // 0 means that the set does not know the name; 1, 3 and 4 belong to &, -sil- and
                // -sp-, which are no parts of a syllable. A failure prints the pair, for example
                // "la -> l".
                QVERIFY2(ids[i] > 4, (syllable + " -> " + names[i]).c_str());
            }
            QVERIFY2(names[0].find('_') == std::string::npos, syllable.c_str());
            // fiao and len end on a low part, o_l and nn_l, while the other syllables must end on
            // a high one.
            const char* expected = (syllable == "fiao" || syllable == "len") ? "_l" : "_h";
            // The length test must come first: for a name shorter than two characters size() - 2
            // would wrap around to a huge position and compare would throw.
            QVERIFY2(names[1].size() > 2 && names[1].compare(names[1].size() - 2, 2, "_h") == 0, syllable.c_str());
            QVERIFY2(names[2].size() > 2 && names[2].compare(names[2].size() - 2, 2, expected) == 0, syllable.c_str());
        }
    }

    // The three tuning flags name the source-tree copies of the tables; the
    // loaders never read them, but tools look them up by these names.
    void tuningFlags_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("value");
        QTest::newRow("id_file_path") << "id_file_path" << "Pinyin phone id" << "src/resources/dict/phone_set.xml";
        QTest::newRow("phone_file_path") << "phone_file_path" << "Pinyin phone mapping" << "src/resources/dict/sr_phone2tts.xml";
        QTest::newRow("pinyin_file_path") << "pinyin_file_path" << "Pinyin dict data" << "src/resources/dict/ZhCNDictFile";
    }
    void tuningFlags() {
        QFETCH(QString, flag);
        QFETCH(QString, help);
        QFETCH(QString, value);
        gflags::CommandLineFlagInfo info;
        QVERIFY(gflags::GetCommandLineFlagInfo(flag.toStdString().c_str(), &info));
        QCOMPARE(QString::fromStdString(info.type), QStringLiteral("string"));
        QCOMPARE(QString::fromStdString(info.description), help);
        QCOMPARE(QString::fromStdString(info.default_value), value);
        // The current value is checked beside the default, so a flag changed at run time would
        // also fail here.
        QCOMPARE(QString::fromStdString(info.current_value), value);
    }

    void loadingAgainKeepsTheFirstEntries() {
        // Plain auto makes copies. With references the comparisons below could set a table against
        // itself and would pass whatever the second load did.
        const auto set_before = vynoa::PhoneSet();
        const auto map_before = vynoa::PhoneMap();
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        // A load that adds nothing new still reports success.
        QVERIFY(vynoa::LoadPhoneMap(&map_file));
        QVERIFY(vynoa::LoadPhoneSet(&set_file));
        QVERIFY(vynoa::PhoneSet() == set_before);
        QVERIFY(vynoa::PhoneMap() == map_before);
    }
};

QTEST_APPLESS_MAIN(TestPhoneTables)
#include "test_phone_tables.moc"
