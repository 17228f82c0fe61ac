// Lyrics to readings, toneless pinyin and phone ids on the shipped data.
// The table pins the readings that matter for singing; a change of the
// dictionary data shows up here row by row.
#include <QFile>
#include <QResource>
#include <QtTest>

#include <thread>

#include "util/pinyin/PdyChDictionary.h"
#include "util/pinyin/pinyin_util.h"

using vynoa::PhoneIds;

// Lets the expected phone ids be a column of the test data.
Q_DECLARE_METATYPE(PhoneIds)

namespace {

// Toned readings of the whole text, blank-separated; "?" for no reading.
QString TonedReadings(const QString& text) {
    QStringList out;
    // A null pointer stands for a character without reading. It still adds an item, so the result
    // shows one entry per character and a shift in position is caught.
    for (const char* reading : vynoa::PinyinDictionary()->Lookup(text.toStdString())) {
        out << (reading ? QString::fromLatin1(reading) : QStringLiteral("?"));
    }
    return out.join(QLatin1Char(' '));
}

// Writes an empty string as "?", matching TonedReadings, so that both results can be compared with
// rows of the same form.
QString ToneLess(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& pinyin : list) {
        out << (pinyin.empty() ? QStringLiteral("?") : QString::fromStdString(pinyin));
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

// The dictionary, phone map and phone set are shared by the whole process. Qt Test runs
// initTestCase before the other tests, which only read the loaded data and therefore do not depend
// on each other's order.
class TestLyricConversion : public QObject {
    Q_OBJECT

private slots:
    // The checks on the missing dictionary have to come before the load at the end, since they
    // hold only while nothing has been loaded in this process.
    void initTestCase() {
        // Before start-up has loaded anything, conversion still keeps one
        // element per character.
        QCOMPARE(vynoa::PinyinDictionary(), nullptr);
        QCOMPARE(vynoa::LyricToPinyinList(QStringLiteral("行业")), (std::vector<std::string>{"", ""}));

        // Paths that begin with ":/" name Qt resources, so the tests use data built into the
        // binary and do not depend on the working directory.
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        QVERIFY(vynoa::LoadPhoneMap(&map_file));
        QVERIFY(vynoa::LoadPhoneSet(&set_file));
        QVERIFY(vynoa::LoadPinyinDictionary());
        QVERIFY(vynoa::PinyinDictionary() != nullptr);
    }

    // The loader reads the embedded image in place; that needs it stored
    // without compression.
    void dictionaryIsStoredUncompressed() {
        const QResource resource(QStringLiteral(":/dict/ZhCNDictFile"));
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        // A lower bound instead of the exact size: the data can change without breaking the test,
        // but a nearly empty image fails.
        QVERIFY(resource.size() > 100000);
    }

    // The digit after a toned reading is its tone, with 5 for the neutral tone. The toneless
    // column is the same reading without the digit, and "?" marks a character without reading in
    // both.
    void readings_data() {
        QTest::addColumn<QString>("lyric");
        QTest::addColumn<QString>("toned");
        QTest::addColumn<QString>("toneless");
        // single characters: the usual reading
        QTest::newRow("啦") << "啦" << "la1" << "la";
        // Alone this character reads xing; the rows for 行业 and 银行 below expect hang, so the two
        // groups together show that the neighbouring characters decide.
        QTest::newRow("行") << "行" << "xing2" << "xing";
        QTest::newRow("长") << "长" << "chang2" << "chang";
        QTest::newRow("重") << "重" << "zhong4" << "zhong";
        QTest::newRow("还") << "还" << "hai2" << "hai";
        QTest::newRow("的") << "的" << "de5" << "de";
        // polyphonic characters in context
        QTest::newRow("行业") << "行业" << "hang2 ye4" << "hang ye";
        QTest::newRow("银行") << "银行" << "yin2 hang2" << "yin hang";
        QTest::newRow("行为") << "行为" << "xing2 wei2" << "xing wei";
        QTest::newRow("长大") << "长大" << "zhang3 da4" << "zhang da";
        QTest::newRow("长久") << "长久" << "chang2 jiu3" << "chang jiu";
        QTest::newRow("成长") << "成长" << "cheng2 zhang3" << "cheng zhang";
        QTest::newRow("重要") << "重要" << "zhong4 yao4" << "zhong yao";
        QTest::newRow("重新") << "重新" << "chong2 xin1" << "chong xin";
        QTest::newRow("还是") << "还是" << "hai2 shi4" << "hai shi";
        QTest::newRow("归还") << "归还" << "gui1 huan2" << "gui huan";
        // 一 and 不 before different tones
        QTest::newRow("一") << "一" << "yi1" << "yi";
        // 一 becomes yi2 before a fourth tone (xia4) and yi4 before a first or third (tian1, qi3).
        // It keeps yi1 when alone or at the end, as in 第一.
        QTest::newRow("一下") << "一下" << "yi2 xia4" << "yi xia";
        QTest::newRow("一起") << "一起" << "yi4 qi3" << "yi qi";
        QTest::newRow("一天") << "一天" << "yi4 tian1" << "yi tian";
        QTest::newRow("一下子") << "一下子" << "yi2 xia4 zi5" << "yi xia zi";
        QTest::newRow("一 at the end") << "第一" << "di4 yi1" << "di yi";
        QTest::newRow("不") << "不" << "bu4" << "bu";
        // 不 becomes bu2 before a fourth tone, as in shi4 and yao4, and stays bu4 before the other
        // tones and when alone.
        QTest::newRow("不是") << "不是" << "bu2 shi4" << "bu shi";
        QTest::newRow("不要") << "不要" << "bu2 yao4" << "bu yao";
        QTest::newRow("不好") << "不好" << "bu4 hao3" << "bu hao";
        QTest::newRow("不来") << "不来" << "bu4 lai2" << "bu lai";
        QTest::newRow("不听") << "不听" << "bu4 ting1" << "bu ting";
        // a line of lyrics
        QTest::newRow("我们一起唱歌") << "我们一起唱歌" << "wo3 men5 yi4 qi3 chang4 ge1" << "wo men yi qi chang ge";
        // pinyin typed directly, mixed text and characters without reading
        QTest::newRow("typed pinyin") << "la" << "? ?" << "? ?";
        QTest::newRow("signs and digits") << "-2" << "? ?" << "? ?";
        // Five characters give five entries: the letters and the sign each keep their own place
        // instead of being joined or left out.
        QTest::newRow("mixed") << "我爱la!" << "wo3 ai4 ? ? ?" << "wo ai ? ? ?";
        QTest::newRow("no reading 乥") << QString(QChar(0x4E65)) << "?" << "?";
        QTest::newRow("no reading 兙") << QString(QChar(0x5159)) + "行" << "? xing2" << "? xing";
        // The first character takes two UTF-16 units but must give a single "?"; counting units
        // would shift the reading of 行 by one.
        QTest::newRow("above U+FFFF") << QString::fromUcs4(U"𠀀行") << "? xing2" << "? xing";
        QTest::newRow("three unknown") << "ㄅㄆㄇ" << "? ? ?" << "? ? ?";
        QTest::newRow("non-character") << QString(QChar(0xFFFF)) + "行" + QChar(0xFFFE) << "? xing2 ?" << "? xing ?";
        // An empty lyric gives no entry at all, not one "?".
        QTest::newRow("empty") << "" << "" << "";
    }
    void readings() {
        QFETCH(QString, lyric);
        QFETCH(QString, toned);
        QFETCH(QString, toneless);
        QCOMPARE(TonedReadings(lyric), toned);
        QCOMPARE(ToneLess(vynoa::LyricToPinyinList(lyric)), toneless);
        // LyricToPinyin returns the first character's reading only. The expected value is the
        // first item of the toneless column, with "?" turned back into an empty string: "? xing"
        // expects "", not "xing".
        QCOMPARE(QString::fromStdString(vynoa::LyricToPinyin(lyric)),
                 toneless.section(QLatin1Char(' '), 0, 0).replace(QStringLiteral("?"), QString()));
    }

    // A lone surrogate in the lyric text still counts as one character.
    void loneSurrogateKeepsOneElementPerCharacter() {
        // 0xD800 is a high surrogate and 行 is not a low one, so the two cannot form a pair. The
        // broken unit must give an empty entry without swallowing the character after it.
        const QString lyric = QString(QChar(0xD800)) + QStringLiteral("行");
        QCOMPARE(vynoa::LyricToPinyinList(lyric), (std::vector<std::string>{"", "xing"}));
    }

    // The typed column selects the conversion: true sends the text through PinyinToPhoneIds, false
    // through LyricToPhoneIds. Three zeros are the result for text that has no phones.
    void phoneIds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<PhoneIds>("ids");
        QTest::newRow("lyric 啦") << "啦" << false << PhoneIds{73, 17, 17};
        // The expected ids come from the typed conversion of "hang", so this row checks which
        // reading is chosen and does not fix the ids themselves.
        QTest::newRow("lyric 行业 reads hang") << "行业" << false << vynoa::PinyinToPhoneIds(QStringLiteral("hang"));
        QTest::newRow("lyric 吧") << "吧" << false << PhoneIds{20, 17, 17};
        QTest::newRow("lyric empty") << "" << false << PhoneIds{0, 0, 0};
        // The same text gives ids when typed as pinyin, see the row below. As a lyric its letters
        // have no reading, so the result is zeros.
        QTest::newRow("lyric la") << "la" << false << PhoneIds{0, 0, 0};
        QTest::newRow("lyric -") << "-" << false << PhoneIds{0, 0, 0};
        QTest::newRow("lyric 2") << "2" << false << PhoneIds{0, 0, 0};
        QTest::newRow("lyric without reading") << QString(QChar(0x4E65)) << false << PhoneIds{0, 0, 0};
        QTest::newRow("typed la") << "la" << true << PhoneIds{73, 17, 17};
        QTest::newRow("typed ni") << "ni" << true << PhoneIds{85, 64, 64};
        QTest::newRow("typed zhuang") << "zhuang" << true << PhoneIds{132, 8, 82};
        // Typed text has to be exactly one lower-case syllable without tone; a tone digit,
        // capitals or several syllables give zeros, not a partial match.
        QTest::newRow("typed toned") << "la1" << true << PhoneIds{0, 0, 0};
        QTest::newRow("typed upper case") << "LA" << true << PhoneIds{0, 0, 0};
        QTest::newRow("typed shen2me") << "shen2me" << true << PhoneIds{0, 0, 0};
        QTest::newRow("typed Chinese") << "啦" << true << PhoneIds{0, 0, 0};
    }
    void phoneIds() {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(PhoneIds, ids);
        QCOMPARE(typed ? vynoa::PinyinToPhoneIds(text) : vynoa::LyricToPhoneIds(text), ids);
    }

    // Every reading the dictionary can give must be singable: its toneless
    // syllable is a key of the phone map (or it has no text at all).
    void everyDefaultReadingHasPhones() {
        const auto dictionary = vynoa::PinyinDictionary();
        int entries = 0;
        // Covers every 16-bit code point, surrogates and non-characters included. The entry is
        // used without a null check, so Entry must return one for each of them, even where there
        // is no reading.
        for (uint32_t code_point = 0; code_point <= 0xFFFF; ++code_point) {
            const vynoa::Pdy::CharEntry* entry = dictionary->Entry(code_point);
            if (!entry->default_reading) continue;
            ++entries;
            // Converting a one-character lyric gives the default reading with its tone removed,
            // the form in which PinyinToPhoneIds takes a syllable.
            const std::string pinyin = vynoa::LyricToPinyin(QString::fromUcs4(reinterpret_cast<const char32_t*>(&code_point), 1));
            if (pinyin == "ng" || pinyin == "r") continue;  // interjections the map has no vowel for
            // A first id of 0 means that the syllable was not found. The message names the code
            // point and syllable, since the loop would otherwise not show which one failed.
            QVERIFY2(vynoa::PinyinToPhoneIds(QString::fromStdString(pinyin))[0] != 0,
                     qPrintable(QStringLiteral("U+%1 %2").arg(code_point, 4, 16).arg(QString::fromStdString(pinyin))));
        }
        // Without this lower bound the loop would also pass on a dictionary with no readings,
        // because each character would be skipped.
        QVERIFY2(entries > 20000, qPrintable(QString::number(entries)));
    }

    // Lookups run on several threads at once without a lock.
    void concurrentLookups() {
        const std::vector<std::string> expected{"wo", "men", "yi", "qi", "chang", "ge"};
        // Atomic because all four threads may count at the same time. The threads only count; the
        // comparison is made after they are joined, since a failing QCOMPARE returns from the
        // function it stands in, which here would be just the lambda.
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        // Four threads with 2000 conversions each overlap many times. The phrase contains 一, so
        // the rule that looks at neighbouring characters is exercised too.
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    if (vynoa::LyricToPinyinList(QStringLiteral("我们一起唱歌")) != expected) ++mismatches;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

// No application object is created, so the conversions and the resource access tested here have to
// work without one.
QTEST_APPLESS_MAIN(TestLyricConversion)
#include "test_lyric_conversion.moc"
