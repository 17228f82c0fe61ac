// MIDI byte text: each kind of word and the bytes it writes; each way a word
// fails, the log lines that say so and the bytes written before it.

#include "MidiTestSupport.h"

#include "midi/MidiByteText.h"

#include <QtTest>

#include <sstream>

using namespace vynoa;
using test::Hex;
using test::MidiLogCapture;

namespace {

// Fills `bytes` on failure too, which lets the error tests look at what was written before the bad
// word.
bool Convert(const QString& text, std::string* bytes) {
    std::istringstream in(text.toStdString());
    std::ostringstream out;
    const bool converted = MidiByteText().convertToBinary(in, out);
    *bytes = out.str();
    return converted;
}

}  // namespace

// Works from tables: Qt Test runs wordsToBytes and wordsToErrors once for each row that the
// matching _data slot adds, so a new case needs a new row and no new code.
class TestMidiByteText : public QObject {
    Q_OBJECT

private slots:
    void wordsToBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");

        QTest::newRow("hexadecimal bytes") << "4d 54 68 64" << "4d 54 68 64";
        // Two separate words of one digit, hence two bytes with a zero high nibble, and not the
        // single byte fa.
        QTest::newRow("one hexadecimal digit") << "f A" << "0f 0a";
        QTest::newRow("character words") << "+M +T +h +d" << "4d 54 68 64";
        QTest::newRow("plus alone is a space") << "+" << "20";
        QTest::newRow("string") << "\"MThd\"" << "4d 54 68 64";
        // The text is "a\"b\c" once C++ has read it. The backslash escapes the quote and is
        // dropped there, but before c it stays as the byte 5c.
        QTest::newRow("string with an escaped quote") << "\"a\\\"b\\c\"" << "61 22 62 5c 63";
        // The line break ends the string, so 41 on the next line is a hexadecimal byte again and
        // not two characters.
        QTest::newRow("unclosed string runs to the line end") << "\"a b\n41" << "61 20 62 41";
        QTest::newRow("word right after a string") << "\"a\"41" << "61 41";
        QTest::newRow("UTF-8 string") << "\"你\"" << "e4 bd a0";

        QTest::newRow("decimal") << "'60" << "3c";
        QTest::newRow("decimal 255") << "'255" << "ff";
        // Without a count the number takes one byte, negative values in two's complement: -1 is ff
        // and -128 is 80.
        QTest::newRow("decimal -1") << "'-1" << "ff";
        QTest::newRow("decimal -128") << "'-128" << "80";
        // 300 is 0x12c, of which 2c is kept. The explicit count is what permits this; the plain
        // form refuses 256 in the error table.
        QTest::newRow("one byte keeps the low byte") << "1'300" << "2c";
        // 480 is 0x01e0, high byte first unless a u or U asks for little-endian.
        QTest::newRow("two bytes") << "2'480" << "01 e0";
        QTest::newRow("two bytes little-endian") << "2u'480" << "e0 01";
        QTest::newRow("three bytes") << "3'500000" << "07 a1 20";
        QTest::newRow("four bytes little-endian") << "4U'1" << "01 00 00 00";
        QTest::newRow("four bytes negative") << "4'-2" << "ff ff ff fe";
        // The endian mark may stand on either side of the count: u2 and 2u write the same bytes.
        QTest::newRow("endian before count") << "u2'480" << "e0 01";
        // The period makes the number a float, four bytes wide when no count is given.
        QTest::newRow("single float") << "'1.5" << "3f c0 00 00";
        QTest::newRow("single float little-endian") << "u'1.5" << "00 00 c0 3f";
        QTest::newRow("four-byte negative float") << "4'-2.5" << "c0 20 00 00";
        QTest::newRow("double") << "8'1.0" << "3f f0 00 00 00 00 00 00";
        QTest::newRow("double little-endian") << "8u'.5" << "00 00 00 00 00 00 e0 3f";

        // One or two digits are hexadecimal, three or more are binary, so 100 is 4 and not 0x100.
        QTest::newRow("three digits are binary") << "100" << "04";
        QTest::newRow("eight binary digits") << "11111111" << "ff";
        // The comma parts two nibbles, each filled with zeros on the left: 1,0001 is 0001 0001, or
        // 0x11.
        QTest::newRow("binary nibbles") << "1,0001" << "11";
        QTest::newRow("short binary nibbles") << "1,1" << "11";
        QTest::newRow("binary nibbles in full") << "1010,0101" << "a5";

        QTest::newRow("v0") << "v0" << "00";
        QTest::newRow("v127") << "v127" << "7f";
        // Seven bits go in each byte, and the top bit says that more follow: 128 is 1 * 128 + 0,
        // written 81 00.
        QTest::newRow("v128") << "v128" << "81 00";
        // 268435455 is 2^28 - 1, the last value that fits four groups of seven bits; one more
        // takes a fifth byte.
        QTest::newRow("largest four-byte quantity") << "v268435455" << "ff ff ff 7f";
        QTest::newRow("five groups") << "v268435456" << "81 80 80 80 00";

        // A tempo is stored as microseconds per quarter note: 60000000 / 120 = 500000, which is
        // 0x07a120.
        QTest::newRow("t120") << "t120" << "07 a1 20";
        QTest::newRow("t+120") << "t+120" << "07 a1 20";
        QTest::newRow("negative tempo counts as positive") << "t-120" << "07 a1 20";
        QTest::newRow("t0 is the slowest tempo") << "t0" << "ff ff ff";
        // One beat a minute would be 60000000 microseconds, more than the 16777215 that three
        // bytes hold, so the value is clamped.
        QTest::newRow("t1 is kept within three bytes") << "t1" << "ff ff ff";
        // The range -1 to 1 is spread over 14 bits, low seven bits first. The middle is 8192 = 64
        // * 128, hence 00 40, and .5 gives 95 * 128 + 127 = 12287.
        QTest::newRow("p0") << "p0" << "00 40";
        QTest::newRow("p1") << "p1" << "7f 7f";
        QTest::newRow("p-1") << "p-1" << "00 00";
        QTest::newRow("p5 is clamped") << "p5" << "7f 7f";
        QTest::newRow("p.5") << "p.5" << "7f 5f";

        QTest::newRow("comment after bytes") << "90 3c 40 ; note on" << "90 3c 40";
        QTest::newRow("hash and slash comments") << "# header\n/ also\n90 ;x\n3c" << "90 3c";
        // The carriage return has to count as a blank, or it would become part of the last word of
        // the line.
        QTest::newRow("tabs and CRLF line breaks") << "90\t3c\r\n40\r\n" << "90 3c 40";
        QTest::newRow("last line without a line break") << "90\n3c" << "90 3c";
        QTest::newRow("empty text") << "" << "";
        QTest::newRow("MIDI header") << "\"MThd\" 4'6 2'1 2'2 2'480" << "4d 54 68 64 00 00 00 06 00 01 00 02 01 e0";
    }

    void wordsToBytes() {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        std::string bytes;
        QVERIFY(Convert(text, &bytes));
        QCOMPARE(Hex(bytes), hex);
    }

    // Each failing word is the second line of its text, after a line that
    // writes 0x90; the bytes of the first line stay written.
    void wordsToErrors_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("lines");

        // Two log lines are expected: one that names the line and the whole word, and one that
        // gives the reason.
        const auto token = [](const QString& word, const QString& message) {
            return QStringList{QStringLiteral("ProjectError on line 2 at token: ") + word, message};
        };
        const auto row = [&](const char* name, const QString& word, const QString& message) {
            QTest::newRow(name) << word << token(word, message);
        };
        row("long character word", "+ab", "character byte word is too long -- specify only one character");
        row("bad hexadecimal digit", "4g", "Invalid character in hexadecimal number.");
        // With four characters the word is past the hexadecimal form, so the complaint is about
        // binary digits.
        row("hexadecimal pair is binary", "4d54", "Invalid character in binary number (character is 4)");
        row("nine binary digits", "111111111", "too many digits in binary number");
        row("five digits left of comma", "11111,1", "too many digits to left of comma");
        row("five digits right of comma", "1,11111", "too many digits to right of comma");
        row("two commas", "1,0,1", "extra comma in binary number");
        row("leading comma", ",101", "cannot start binary number with a comma");
        row("trailing comma", "101,", "cannot end binary number with a comma");
        row("decimal 256", "'256", "Decimal number out of range from 0 to 255");
        // Too large for a 64-bit integer, so it has to be reported as out of range and not wrap
        // into a valid byte.
        row("decimal far out of range", "'99999999999999999999999", "Decimal number out of range from 0 to 255");
        row("decimal -129", "'-129", "Decimal number out of range from -128 to 127");
        row("negative in three bytes", "3'-5", "negative decimal numbers cannot be stored in 3 bytes");
        row("integer in eight bytes", "8'5", "only floating-point numbers can use 8 bytes");
        row("float in two bytes", "2'1.5", "floating-point numbers can be only 4 or 8 bytes");
        row("quote alone", "'", "there must be a decimal number after the quote");
        row("minus alone", "'-", "there must be a decimal number after the quote");
        row("second quote", "'1'2", "extra quote in decimal number");
        row("minus inside", "'1-2", "minus sign must immediately follow quote mark");
        row("minus before quote", "-'1", "minus sign must immediately follow quote mark");
        row("two minus signs", "'--1", "cannot have more than two minus signs in number");
        row("two periods", "'1.2.3", "extra period in decimal number");
        row("period before quote", ".'1", "cannot have decimal marker before quote");
        row("digit 5 before quote", "5'1", "cannot have numbers before quote in decimal number");
        row("two counts", "24'1", "invalid byte specificaton before quote in decimal number");
        row("two endian marks", "uU'1", "extra \"u\" in decimal number");
        row("endian after quote", "'1u", "cannot have endian specified after quote");
        // Positions in the word count from 0 and include the quote: x is number 0 here and number
        // 2 in '1x.
        row("letter before quote", "x'1", "Invalid character in decimal number (character number 0)");
        row("letter after quote", "'1x", "Invalid character in decimal number (character number 2)");

        // The v, p and t words log a single line in another form, without the word itself, so
        // these rows do not use the token helper.
        QTest::newRow("v without digit") << "vx"
                                         << QStringList{"ProjectError on line: 2: 'v' needs to be followed "
                                                        "immediately by a decimal digit"};
        QTest::newRow("v alone") << "v"
                                 << QStringList{"ProjectError on line: 2: 'v' needs to be followed immediately by "
                                                "a decimal digit"};
        QTest::newRow("p without number") << "px"
                                          << QStringList{"ProjectError on line: 2: 'p' needs to be followed "
                                                         "immediately by a floating-point number"};
        QTest::newRow("t without number") << "t"
                                          << QStringList{"ProjectError on line: 2: 't' needs to be followed "
                                                         "immediately by a floating-point number"};
    }

    void wordsToErrors() {
        QFETCH(QString, word);
        QFETCH(QStringList, lines);
        MidiLogCapture log;
        std::string bytes;
        QVERIFY(!Convert(QStringLiteral("90\n3c ") + word + QStringLiteral(" 40\n7f"), &bytes));
        QCOMPARE(log.lines(), lines);
        // The line's words before the failing one are written; nothing after it.
        QCOMPARE(Hex(bytes), QStringLiteral("90 3c"));
    }

    void lineNumbersCountEveryLine() {
        MidiLogCapture log;
        std::string bytes;
        QVERIFY(!Convert("; comment\n\n90 3c\r\n  \n4g\n", &bytes));
        // value(0) gives an empty string if nothing was logged, so the test fails with a
        // comparison instead of an assertion.
        QCOMPARE(log.lines().value(0), QStringLiteral("ProjectError on line 5 at token: 4g"));
    }
};

QTEST_GUILESS_MAIN(TestMidiByteText)
#include "test_midi_byte_text.moc"
