// The binary pronunciation dictionary on small hand-built images: file
// format, corrupt files, word matching and UTF-8 decoding.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include <QTemporaryDir>
#include <QtTest>

#include "util/pinyin/PdyChDictionary.h"
#include "util/pinyin/PhoneticSymbolTable.h"

using vynoa::Pdy::PdyChDictionary;
using vynoa::Pdy::PhoneticSymbolTable;

namespace {

using Item = std::pair<uint32_t, uint16_t>;  // character, code
using Group = std::vector<Item>;

// Looks up the slot of a syllable, which is the number the file format stores as its code. An
// unknown syllable stops the run, because the cast would otherwise turn -1 into 65535 and a typing
// slip would look like a corrupt image.
uint16_t Code(const char* text) {
    const int slot = PhoneticSymbolTable::SlotOf(text);
    if (slot < 0) qFatal("no slot holds %s", text);
    return static_cast<uint16_t>(slot);
}

// Builds a dictionary file image.
class DictImage {
public:
    // Appends one entry: the character, its default code, the number of groups, then for each
    // group its item count and its character and code pairs. An entry such as 下 without groups
    // takes three 16-bit fields, 6 bytes. Returning the image allows calls to be chained.
    DictImage& Entry(uint32_t code_point, uint16_t code, const std::vector<Group>& groups = {}) {
        Char(code_point).U16(code).U16(static_cast<uint16_t>(groups.size()));
        for (const Group& group : groups) {
            U16(static_cast<uint16_t>(group.size()));
            for (const auto& [item, item_code] : group) Char(item).U16(item_code);
        }
        // Only whole entries add a boundary. Fields written directly through Char and U16 add
        // none, so an image built that way has no valid end recorded for it.
        boundaries.push_back(bytes.size());
        return *this;
    }
    DictImage& Char(uint32_t code_point) {
        // The value 1 marks the long form, so character 1 itself must take that form too. The long
        // form puts the low half first: 0x20000 becomes 1, 0x0000, 0x0002, which is 6 bytes
        // instead of 2.
        if (code_point > 0xFFFF || code_point == 1) return U16(1).U16(code_point & 0xFFFF).U16(code_point >> 16);
        return U16(static_cast<uint16_t>(code_point));
    }
    DictImage& U16(uint16_t value) {
        // The low byte goes first whatever the byte order of the host, so 0x884C is stored as 4C
        // 88.
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
        return *this;
    }
    std::string bytes;
    std::vector<std::size_t> boundaries{0};  // file sizes that end after an entry
};

// Collects what the loader writes to standard error.
class CerrCapture {
public:
    // Swapping the buffer returns the previous one, which is kept for the destructor. Create the
    // capture before the Load call whose report is wanted.
    CerrCapture() : old_(std::cerr.rdbuf(out_.rdbuf())) {}
    // Puts the old buffer back while out_ still exists; std::cerr would otherwise keep pointing at
    // a destroyed buffer. This also runs when a failed QCOMPARE leaves the test function early.
    ~CerrCapture() { std::cerr.rdbuf(old_); }
    std::string Text() const { return out_.str(); }

private:
    // Must stay declared before old_: members are initialised in this order, and the initialiser
    // of old_ already uses this stream's buffer.
    std::ostringstream out_;
    std::streambuf* old_;
};

// Keeps one list element per reading, in order. A null reading becomes the visible text "<null>",
// so that it cannot be mistaken for an empty string in a comparison.
QStringList Readings(const PdyChDictionary& dictionary, const std::string& utf8) {
    QStringList out;
    for (const char* reading : dictionary.Lookup(utf8)) {
        out << (reading ? QString::fromLatin1(reading) : QStringLiteral("<null>"));
    }
    return out;
}

// Goes through well-formed UTF-16 text, so tests of broken byte sequences call the std::string
// overload instead.
QStringList Readings(const PdyChDictionary& dictionary, const QString& text) {
    return Readings(dictionary, text.toStdString());
}

constexpr uint32_t kXing = 0x884C;  // 行
constexpr uint32_t kYe = 0x4E1A;    // 业
constexpr uint32_t kWei = 0x4E3A;   // 为
constexpr uint32_t kYi = 0x4E00;    // 一
constexpr uint32_t kXia = 0x4E0B;   // 下
constexpr uint32_t kZi = 0x5B50;    // 子
// Lies above U+FFFF, so it takes the long form in DictImage::Char.
constexpr uint32_t kRare = 0x20000; // 𠀀

// A small dictionary with the shapes the lookup must handle.
DictImage SampleDictImage() {
    DictImage image;
    // The first two groups spell the same word with different codes, so only their stored order
    // can decide between them. The three-character word is stored last, so it can win only by its
    // length.
    image.Entry(kYi, Code("yi1"),
                {{{kYi, Code("yi2")}, {kXia, Code("xia4")}},                        // 一下
                 {{kYi, Code("yi4")}, {kXia, Code("xia5")}},                        // 一下, stored later
                 {{kYi, Code("yi2")}, {kXia, Code("xia4")}, {kZi, Code("zi5")}}});  // 一下子
    image.Entry(kXia, Code("xia4"));
    image.Entry(kYe, Code("ye4"));
    image.Entry(kWei, Code("wei4"));
    image.Entry(kZi, Code("zi3"));
    // 行业 changes the default reading of 行 and 行为 keeps it, so the first item alone shows whether
    // 行业 matched.
    image.Entry(kXing, Code("xing2"),
                {{{kXing, Code("hang2")}, {kYe, Code("ye4")}},     // 行业
                 {{kXing, Code("xing2")}, {kWei, Code("wei2")}}});  // 行为
    // The word doubles the character and gives each copy its own code, both unlike the default
    // ke3, so a word match cannot be confused with two single lookups.
    image.Entry(kRare, Code("ke3"), {{{kRare, Code("ke1")}, {kRare, Code("ke2")}}});
    return image;
}

std::string SampleImage() {
    return SampleDictImage().bytes;
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot named with
// _data first, to fill the rows for its partner. Tests that need a dictionary build their own, so
// they do not depend on one another.
class TestPdyDictionary : public QObject {
    Q_OBJECT

private slots:
    // The rows fit seven slots for a Cantonese syllable and six for a Mandarin one, starting at
    // 5012: la1 is at 5012 + 164 * 6 = 5996. The single entries r5 and shen2me5 break that step
    // and shift what follows by one, so slots cannot be computed from the tone alone.
    void symbolTableSlots_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("slot");
        QTest::newRow("first Cantonese") << "aa1" << 0;
        QTest::newRow("second Cantonese syllable") << "aai1" << 7;
        QTest::newRow("last Cantonese") << "zyut7" << 5011;
        QTest::newRow("first Mandarin") << "a1" << 5012;
        QTest::newRow("la1") << "la1" << 5996;
        QTest::newRow("la5") << "la5" << 6000;
        QTest::newRow("qun6") << "qun6" << 6619;
        QTest::newRow("r5 after qun6") << "r5" << 6620;
        QTest::newRow("ran1") << "ran1" << 6621;
        QTest::newRow("shen1") << "shen1" << 6801;
        QTest::newRow("shen2me5 between shen1 and shen2") << "shen2me5" << 6802;
        QTest::newRow("shen2") << "shen2" << 6803;
        QTest::newRow("last Mandarin") << "zuo6" << 7485;
    }
    void symbolTableSlots() {
        QFETCH(QString, text);
        QFETCH(int, slot);
        // Checks both directions, text to slot and slot back to text.
        QCOMPARE(PhoneticSymbolTable::SlotOf(text.toStdString()), slot);
        QCOMPARE(QString::fromLatin1(PhoneticSymbolTable::Text(slot)), text);
    }

    void symbolTableNullSlots() {
        // 7485 is the last slot with text. The slots 7486 and 7999 lie inside the code range that
        // the loader accepts but hold nothing, while 8000 and -1 lie outside it; the answer is
        // null in both cases.
        QVERIFY(PhoneticSymbolTable::Text(7486) == nullptr);
        QVERIFY(PhoneticSymbolTable::Text(7999) == nullptr);
        QVERIFY(PhoneticSymbolTable::Text(8000) == nullptr);
        QVERIFY(PhoneticSymbolTable::Text(-1) == nullptr);
        QCOMPARE(PhoneticSymbolTable::SlotOf("la7"), -1);
        QCOMPARE(PhoneticSymbolTable::SlotOf(""), -1);
    }

    void emptyFileGivesEmptyDictionary() {
        PdyChDictionary dictionary;
        QCOMPARE(dictionary.Load("", 0), 0);
        // A null pointer counts as an empty file even with a size of 12, so the size must not lead
        // to a read.
        QCOMPARE(dictionary.Load(nullptr, 12), 0);
        // Characters without an entry still get a reading each, a null one, so the result stays
        // aligned with the text.
        QCOMPARE(Readings(dictionary, QStringLiteral("行a")), (QStringList{"<null>", "<null>"}));
    }

    // Each row expects one reading per character, not per byte. After a word the lookup goes on
    // behind its last character, as the row with three words in a row shows.
    void lookup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("readings");
        QTest::newRow("default") << "行" << QStringList{"xing2"};
        QTest::newRow("word changes first character") << "行业" << QStringList{"hang2", "ye4"};
        QTest::newRow("word with default first") << "行为" << QStringList{"xing2", "wei2"};
        // Neither word stored for 行 continues with 子, so both characters fall back to their
        // defaults.
        QTest::newRow("no word") << "行子" << QStringList{"xing2", "zi3"};
        QTest::newRow("first of equal length wins") << "一下" << QStringList{"yi2", "xia4"};
        QTest::newRow("longest wins") << "一下子" << QStringList{"yi2", "xia4", "zi5"};
        QTest::newRow("word too long for the text") << "一" << QStringList{"yi1"};
        // The words of 一 need at least one more character, but the text ends there, so the default
        // yi1 is used.
        QTest::newRow("text ends inside a word") << "子一" << QStringList{"zi3", "yi1"};
        QTest::newRow("words one after another") << "行业一下行为" << QStringList{"hang2", "ye4", "yi2", "xia4", "xing2", "wei2"};
        QTest::newRow("characters without entry") << "la-2" << QStringList{"<null>", "<null>", "<null>", "<null>"};
        QTest::newRow("above U+FFFF") << QString::fromUcs4(U"𠀀业") << QStringList{"ke3", "ye4"};
        QTest::newRow("word above U+FFFF") << QString::fromUcs4(U"𠀀𠀀") << QStringList{"ke1", "ke2"};
        QTest::newRow("unknown above U+FFFF") << QString::fromUcs4(U"𠀁行") << QStringList{"<null>", "xing2"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void lookup() {
        QFETCH(QString, text);
        QFETCH(QStringList, readings);
        PdyChDictionary dictionary;
        const std::string image = SampleImage();
        // The size has to be passed, because the image contains zero bytes, for example in the
        // group count of an entry without groups.
        QCOMPARE(dictionary.Load(image.data(), image.size()), 0);
        QCOMPARE(Readings(dictionary, text), readings);
    }

    void groupOfOneItemAlwaysMatches() {
        DictImage image;
        image.Entry(kXing, Code("xing2"), {{{kXing, Code("heng2")}}});
        PdyChDictionary dictionary;
        QCOMPARE(dictionary.Load(image.bytes.data(), image.bytes.size()), 0);
        // A word of one character is complete as soon as its character appears, so it hides the
        // default xing2 at both places.
        QCOMPARE(Readings(dictionary, QStringLiteral("行行")), (QStringList{"heng2", "heng2"}));
    }

    // Invalid UTF-8 and the non-characters U+FFFE/U+FFFF read as one empty
    // reading each and never match a word.
    void invalidUtf8_data() {
        // The bytes E8 A1 8C are 行. A faulty stretch gives a single null reading: E8 A1 cut short,
        // the two stray 80 bytes and the overlong C0 AF count once each. Decoding then resumes at
        // the next valid character.
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QStringList>("readings");
        QTest::newRow("truncated sequence") << QByteArray("\xE8\xA1") << QStringList{"<null>"};
        QTest::newRow("truncated then valid") << QByteArray("\xE8\xA1" "\xE8\xA1\x8C") << QStringList{"<null>", "xing2"};
        QTest::newRow("stray continuations") << QByteArray("\x80\x80\xE8\xA1\x8C") << QStringList{"<null>", "xing2"};
        QTest::newRow("invalid lead") << QByteArray("\xFF\xE8\xA1\x8C\xFE") << QStringList{"<null>", "xing2", "<null>"};
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QStringList{"<null>"};
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QStringList{"<null>"};
        QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF") << QStringList{"<null>"};
        QTest::newRow("U+FFFE") << QByteArray("\xEF\xBF\xBE") << QStringList{"<null>"};
        QTest::newRow("U+FFFF inside a word") << QByteArray("\xE8\xA1\x8C\xEF\xBF\xBF") << QStringList{"xing2", "<null>"};
        QTest::newRow("truncated inside a word") << QByteArray("\xE8\xA1\x8C\xE4\xB8") << QStringList{"xing2", "<null>"};
    }
    void invalidUtf8() {
        QFETCH(QByteArray, utf8);
        QFETCH(QStringList, readings);
        DictImage image;
        // Entries for the non-characters themselves must not be used.
        image.Entry(0xFFFF, Code("a1"));
        image.Entry(0xFFFE, Code("a1"));
        // The word ends in U+FFFF. If broken bytes or U+FFFF itself could match it, the two rows
        // that end inside a word would read hang2 and a1 instead of xing2 and null.
        image.Entry(kXing, Code("xing2"), {{{kXing, Code("hang2")}, {0xFFFF, Code("a1")}}});
        PdyChDictionary dictionary;
        QCOMPARE(dictionary.Load(image.bytes.data(), image.bytes.size()), 0);
        QCOMPARE(Readings(dictionary, utf8.toStdString()), readings);
    }

    // The report is compared as a whole, so its line numbers are part of the expected output: 665
    // goes with a bad default code and 725 with a bad item code. The highest accepted code is
    // 7999, although that slot has no text.
    void codeRange_data() {
        QTest::addColumn<int>("default_code");
        QTest::addColumn<int>("item_code");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("report");
        QTest::newRow("default 8000") << 8000 << 6000 << -1
            << "Corrupted dictionary (phonetic symbol code out of range): 8000 at line 665\n";
        QTest::newRow("item 8000") << 6000 << 8000 << -1
            << "Corrupted dictionary (phonetic symbol code out of range): 8000 at line 725\n";
        QTest::newRow("item 65535") << 6000 << 65535 << -1
            << "Corrupted dictionary (phonetic symbol code out of range): 65535 at line 725\n";
        QTest::newRow("7999 accepted") << 7999 << 7999 << 0 << "";
    }
    void codeRange() {
        QFETCH(int, default_code);
        QFETCH(int, item_code);
        QFETCH(int, result);
        QFETCH(QString, report);
        DictImage image;
        image.Entry(kZi, Code("zi3"));
        // The entry under test stands between two sound ones, so the checks below can tell what
        // was kept from before the fault and what was never reached after it.
        image.Entry(kXing, static_cast<uint16_t>(default_code),
                    {{{kXing, Code("hang2")}, {kYe, static_cast<uint16_t>(item_code)}}});
        image.Entry(kYe, Code("ye4"));
        PdyChDictionary dictionary;
        CerrCapture capture;
        QCOMPARE(dictionary.Load(image.bytes.data(), image.bytes.size()), result);
        QCOMPARE(QString::fromStdString(capture.Text()), report);
        // Entries before the fault stay; a null slot is a reading without text.
        QCOMPARE(Readings(dictionary, QStringLiteral("子")), QStringList{"zi3"});
        if (result == 0) {
            QCOMPARE(Readings(dictionary, QStringLiteral("行")), QStringList{"<null>"});
            // hang2 proves that the word matched; the null comes from its second item, whose code
            // 7999 has no text, and not from a failed lookup.
            QCOMPARE(Readings(dictionary, QStringLiteral("行业")), (QStringList{"hang2", "<null>"}));
        } else {
            // The entry for 业 follows the fault and is therefore not loaded.
            QCOMPARE(Readings(dictionary, QStringLiteral("业")), QStringList{"<null>"});
        }
    }

    // A fault inside a word item keeps the entry's new default reading but
    // none of the groups read for it; groups of an earlier copy stay.
    void faultInWordItemKeepsNewDefault() {
        DictImage image;
        image.Entry(kXing, Code("xing2"), {{{kXing, Code("hang2")}, {kYe, Code("ye4")}}});
        // The first item of this group is valid and 9000 in the second is out of range, so the
        // fault arises when part of the group has already been read.
        image.Entry(kXing, Code("heng2"), {{{kXing, Code("xing2")}, {kWei, 9000}}});
        PdyChDictionary dictionary;
        CerrCapture capture;
        QCOMPARE(dictionary.Load(image.bytes.data(), image.bytes.size()), -1);
        // heng2 is the new default. Had the broken group been kept, the first reading would be
        // xing2. 为 has no entry of its own, hence the null.
        QCOMPARE(Readings(dictionary, QStringLiteral("行为")), (QStringList{"heng2", "<null>"}));
        QCOMPARE(Readings(dictionary, QStringLiteral("行业")), (QStringList{"hang2", "ye4"}));
    }

    void repeatedEntry() {
        DictImage image;
        image.Entry(kXing, Code("xing2"), {{{kXing, Code("hang2")}, {kYe, Code("ye4")}}});
        image.Entry(kXing, Code("heng2"));  // no groups: the old ones stay
        PdyChDictionary dictionary;
        QCOMPARE(dictionary.Load(image.bytes.data(), image.bytes.size()), 0);
        // The first 行 belongs to the word kept from the first copy; the last one stands alone and
        // takes the default of the second copy.
        QCOMPARE(Readings(dictionary, QStringLiteral("行业行")), (QStringList{"hang2", "ye4", "heng2"}));

        // Appends to the same image, so the file now holds three copies of the entry and a fresh
        // dictionary reads them all.
        image.Entry(kXing, Code("xing2"), {{{kXing, Code("xing2")}, {kWei, Code("wei2")}}});  // groups replaced
        PdyChDictionary replaced;
        QCOMPARE(replaced.Load(image.bytes.data(), image.bytes.size()), 0);
        QCOMPARE(Readings(replaced, QStringLiteral("行业")), (QStringList{"xing2", "<null>"}));
        QCOMPARE(Readings(replaced, QStringLiteral("行为")), (QStringList{"xing2", "wei2"}));
    }

    // Cut the file anywhere: a cut between entries is a shorter valid file,
    // any other cut is refused with the report, and nothing is read past the
    // end (the image is copied to a heap block of exactly its size).
    void truncatedFile() {
        const DictImage sample = SampleDictImage();
        const std::string& image = sample.bytes;
        const std::vector<std::size_t>& boundaries = sample.boundaries;
        QCOMPARE(boundaries.size(), std::size_t(8));  // 0 and after each of the 7 entries
        QCOMPARE(boundaries.back(), image.size());
        // Size 0 is covered by emptyFileGivesEmptyDictionary and the full size by lookup, so the
        // loop runs between them.
        for (std::size_t size = 1; size < image.size(); ++size) {
            std::unique_ptr<char[]> exact(new char[size]);
            std::memcpy(exact.get(), image.data(), size);
            PdyChDictionary dictionary;
            // A new capture in each round keeps the report of one cut out of the check for the
            // next.
            CerrCapture capture;
            const int result = dictionary.Load(exact.get(), size);
            const bool at_boundary = std::find(boundaries.begin(), boundaries.end(), size) != boundaries.end();
            QCOMPARE(result, at_boundary ? 0 : -1);
            QCOMPARE(capture.Text().find("Corrupted dictionary") != std::string::npos, !at_boundary);
        }
    }

    // Length fields near their maximum at the end of a file must not allocate
    // or loop beyond what the file holds.
    void hugeCountsAtEndOfFile() {
        DictImage image;
        image.Entry(kZi, Code("zi3"));
        // Written field by field, because Entry takes the count from the groups it is given and
        // could not promise more than it writes.
        image.Char(kXing).U16(Code("xing2")).U16(0xFFFF);  // 65535 groups, none present
        PdyChDictionary dictionary;
        CerrCapture capture;
        QCOMPARE(dictionary.Load(image.bytes.data(), image.bytes.size()), -1);
        // The default reading of 行 is stored before its groups are read, so it survives the
        // failure.
        QCOMPARE(Readings(dictionary, QStringLiteral("行子")), (QStringList{"xing2", "zi3"}));

        DictImage items;
        // The same promise one level down: the group count is true, the item count is not.
        items.Char(kXing).U16(Code("xing2")).U16(1).U16(0xFFFF);  // one group of 65535 items
        PdyChDictionary second;
        QCOMPARE(second.Load(items.bytes.data(), items.bytes.size()), -1);
    }

    void loadFromFileStream() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("dict_file")).toStdString();
        const std::string image = SampleImage();
        {
            // The inner block ends the life of the stream, which flushes and closes the file
            // before it is opened for reading.
            std::ofstream out(path, std::ios::binary);
            out.write(image.data(), static_cast<std::streamsize>(image.size()));
        }
        std::ifstream in(path, std::ios::binary);
        QVERIFY(in.is_open());
        PdyChDictionary dictionary;
        QCOMPARE(dictionary.Load(in), 0);
        // Load closes the stream it was given, so the caller cannot go on reading from it.
        QVERIFY(!in.is_open());
        QCOMPARE(Readings(dictionary, QStringLiteral("行业")), (QStringList{"hang2", "ye4"}));

        std::ifstream missing(dir.filePath(QStringLiteral("missing")).toStdString(), std::ios::binary);
        PdyChDictionary empty;
        // A stream that failed to open gives an empty dictionary and the success value 0, not -1.
        QCOMPARE(empty.Load(missing), 0);
        QCOMPARE(Readings(empty, QStringLiteral("行")), QStringList{"<null>"});
    }
};

QTEST_APPLESS_MAIN(TestPdyDictionary)
#include "test_pdy_dictionary.moc"
