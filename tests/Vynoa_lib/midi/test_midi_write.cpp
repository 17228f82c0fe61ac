// Writing Standard MIDI Files: a built file byte for byte, the format and
// end-of-track rules, and read files written back unchanged. (A file on disk
// is written by the MIDI export through AtomicFileWriter, tested there.)

#include "MidiTestSupport.h"

#include <QtTest>

#include <functional>
#include <sstream>

using namespace vynoa;
using namespace vynoa::test;

using Build = std::function<void(MidiFile&)>;
// Registers the function type with Qt's meta-type system, so that a test-data row can carry the
// code that builds its file.
Q_DECLARE_METATYPE(Build)

namespace {

// Events are given as hex text because one such as ff2f00 ends in a zero byte, at which a
// std::string made from a plain C literal would stop.
std::string Bytes(const char* hex) { return ToStd(QByteArray::fromHex(hex)); }

}  // namespace

// Each test fills a fresh MidiFile and compares the bytes it writes. The table tests pair a Build
// function with the expected result, and the test body runs that function on its own file, so no
// row depends on another. Comparing through Hex makes a mismatch readable byte by byte.
class TestMidiWrite : public QObject {
    Q_OBJECT

private slots:
    // Built as the MIDI export builds: an empty first track, then a voice
    // track with its name, a program, lyrics and notes, and the tempos added
    // last; sorted before writing.
    void writesBuiltFileByteExact() {
        MidiFile file;
        file.setResolution(480);
        // A new file already holds one track, so this one has index 1 and track 0 stays empty.
        // That is why the header below counts two tracks and the first chunk holds nothing but its
        // end of track.
        const int track = file.appendTrack();
        file.appendTrackNameEvent(track, 0, "人声");
        file.appendProgramEvent(track, 0, 0, 0);
        file.appendLyricEvent(track, 0, "la");
        file.appendNoteOnEvent(track, 0, 0, 60, 50);
        // A note end is written as a note-on with velocity 0: 90 3c 00 for key 60.
        file.appendNoteOffEvent(track, 480, 0, 60);
        file.appendLyricEvent(track, 480, "ni");
        file.appendNoteOnEvent(track, 480, 0, 62, 50);
        file.appendNoteOffEvent(track, 720, 0, 62);
        file.appendTempoEvent(track, 0, 120.0);
        file.appendTempoEvent(track, 1920, 90.0);
        // The tempo at tick 0 was appended after an event at tick 720, so without sorting its
        // delta would be negative and the write would fail. Sorting also settles the order within
        // one tick: at tick 0 the name, lyric and tempo come before the program change, and that
        // before the note.
        file.sortTracks();

        // Deltas count from the event before: the note end at 720 follows tick 480, hence v240,
        // and the tempo at 1920 follows 720, hence v1200. The length 62 covers everything after
        // the chunk's own eight bytes, with v480, v240 and v1200 taking two bytes each and the
        // final end of track included.
        const std::string expected = FromByteText(R"(
            "MThd" 4'6 2'1 2'2 2'480
            "MTrk" 4'4    v0 ff 2f 00
            "MTrk" 4'62
            v0    ff 03 06 "人声"
            v0    ff 05 02 "la"
            v0    ff 51 03 t120
            v0    c0 00
            v0    90 3c 32
            v480  ff 05 02 "ni"
            v0    90 3c 00          ; the note end comes before the next start
            v0    90 3e 32
            v240  90 3e 00
            v1200 ff 51 03 t90
            v0    ff 2f 00
        )");
        QCOMPARE(Hex(Written(file)), Hex(expected));
    }

    // The body column lists the events of the single track, without the chunk header. The log
    // column holds the messages expected while building and writing; an empty list demands
    // silence.
    void writesTracks_data() {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("an end of track is added") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.appendNoteOffEvent(0, 20, 0, 60);
        }) << "v0 90 3c 32 v20 90 3c 00 v0 ff 2f 00" << QStringList();
        // The explicit end lies at tick 100 and the last note event at 0, so the end is written
        // with delta 100 and no second one is added.
        QTest::newRow("the last end of track keeps its tick") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.track(0).append(MidiTimedEvent(100, Bytes("ff2f00")));
        }) << "v0 90 3c 32 v100 ff 2f 00" << QStringList();
        // The dropped event must not move the point deltas are counted from: the note end is 20
        // ticks after the note start, not 10 after the dropped event.
        QTest::newRow("an end of track inside is dropped, later ticks kept") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.track(0).append(MidiTimedEvent(10, Bytes("ff2f00")));
            f.appendNoteOffEvent(0, 20, 0, 60);
        }) << "v0 90 3c 32 v20 90 3c 00 v0 ff 2f 00" << QStringList();
        QTest::newRow("empty events are skipped") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.track(0).append(MidiTimedEvent(5, std::string()));
            f.appendNoteOffEvent(0, 20, 0, 60);
        }) << "v0 90 3c 32 v20 90 3c 00 v0 ff 2f 00" << QStringList();
        // Ticks 0, 10, 20 become deltas 0, 10, 10. When the middle event is dropped its delta has
        // to be carried over to the next one, 10 + 10 = 20, or the note would end too early.
        QTest::newRow("delta ticks, an event inside skipped") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.track(0).append(MidiTimedEvent(10, Bytes("ff2f00")));
            f.appendNoteOffEvent(0, 20, 0, 60);
            f.toDeltaTimes();
        }) << "v0 90 3c 32 v20 90 3c 00 v0 ff 2f 00" << QStringList();
        // In memory a sysex event has no length. The writer inserts one after the status byte,
        // counting the bytes that follow it: three for f0 01 02 03, two for f7 f3 01.
        QTest::newRow("sysex gets its length back") << Build([](MidiFile& f) {
            f.track(0).append(MidiTimedEvent(0, Bytes("f0010203")));
            f.track(0).append(MidiTimedEvent(0, Bytes("f7f301")));
        }) << "v0 f0 03 01 02 03 v0 f7 02 f3 01 v0 ff 2f 00" << QStringList();
        // The slash is 2f, so the text bytes are ff 2f 61. Only an event that itself begins with
        // ff 2f is an end of track; a search through the whole event would wrongly drop this
        // lyric.
        QTest::newRow("a text that ends like an end of track") << Build([](MidiFile& f) {
            f.appendLyricEvent(0, 0, "\xff/a");
        }) << "v0 ff 05 03 ff 2f 61 v0 ff 2f 00" << QStringList();
        // A variable-length quantity carries seven bits in each byte, so four bytes hold 28 bits.
        // 0x0FFFFFFF sets all of them and gives ff ff ff 7f.
        QTest::newRow("the largest delta the format holds") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.appendNoteOffEvent(0, 0x0FFFFFFF, 0, 60);
        }) << "v0 90 3c 32 ff ff ff 7f 90 3c 00 v0 ff 2f 00" << QStringList();
    }

    void writesTracks() {
        QFETCH(Build, build);
        QFETCH(QString, body);
        QFETCH(QStringList, log);
        // Created before the file is built, so that messages from building are captured as well as
        // those from writing.
        MidiLogCapture capture;
        MidiFile file;
        build(file);
        QCOMPARE(Hex(Written(file)), Hex(HeaderChunk(0, 1, 120) + TrackChunk(FromByteText(body))));
        QCOMPARE(capture.lines(), log);
    }

    // A delta the format's four bytes cannot hold is never written as
    // another value: the write fails and no file is made or replaced.
    void refusesDeltasOutsideTheFormat_data() {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("log");
        // 0x10000000 needs a 29th bit, which would take a fifth byte.
        QTest::newRow("one past the largest delta") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.appendNoteOffEvent(0, 0x10000000, 0, 60);
        }) << "ProjectError: number too large to convert to VLV: 268435456";
        // The first event's delta counts from tick 0, so a single late event is enough to exceed
        // the limit.
        QTest::newRow("a read tick far past it") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 1610612649, 0, 60, 50);
        }) << "ProjectError: number too large to convert to VLV: 1610612649";
        QTest::newRow("delta ticks past it") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 0, 0, 60, 50);
            f.appendNoteOffEvent(0, 0x30000000, 0, 60);
            f.toDeltaTimes();
        }) << "ProjectError: number too large to convert to VLV: 805306368";
        // Nothing sorts these events, so the second delta is 50 - 100 = -50. A negative delta is
        // refused in the same way as one that is too large.
        QTest::newRow("unsorted events") << Build([](MidiFile& f) {
            f.appendNoteOnEvent(0, 100, 0, 60, 50);
            f.appendNoteOffEvent(0, 50, 0, 60);
        }) << "ProjectError: number too large to convert to VLV: -50";
    }

    void refusesDeltasOutsideTheFormat() {
        QFETCH(Build, build);
        QFETCH(QString, log);
        MidiLogCapture capture;
        MidiFile file;
        build(file);
        std::ostringstream out;
        QVERIFY(!file.saveTo(out));
        // Not even the header may reach the stream, although the bad delta turns up only inside a
        // track.
        QVERIFY(out.str().empty());
        QVERIFY(capture.lines().contains(log));
    }

    // The header's last three 16-bit fields are format, track count and resolution. A single track
    // gives format 0, while none or two give format 1; 00 78 is the default resolution of 120.
    void writesFormatByTrackCount_data() {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("header");
        QTest::newRow("no track") << 0 << "4d 54 68 64 00 00 00 06 00 01 00 00 00 78";
        QTest::newRow("one track") << 1 << "4d 54 68 64 00 00 00 06 00 00 00 01 00 78";
        QTest::newRow("two tracks") << 2 << "4d 54 68 64 00 00 00 06 00 01 00 02 00 78";
    }

    void writesFormatByTrackCount() {
        QFETCH(int, tracks);
        QFETCH(QString, header);
        MidiFile file;
        // A new file starts with one track, so a file without tracks is obtained by reading a
        // header that announces none.
        if (tracks == 0) {
            QVERIFY(Read(file, HeaderChunk(1, 0, 120)));
        }
        while (file.trackCount() < tracks) {
            file.appendTrack();
        }
        const std::string written = Written(file);
        QCOMPARE(Hex(written.substr(0, 14)), header);
        // The header chunk takes 14 bytes and each empty track 12: eight for the chunk's name and
        // length, four for its end of track. Two tracks give 38.
        QCOMPARE(written.size(), 14u + 12u * static_cast<size_t>(tracks));
    }

    // A read file, paired and sorted, writes back as the bytes it came from
    // when those use no running status.
    void writesReadFilesBack() {
        const std::string original = FromByteText(QString::fromStdString(Fixture("format1.txt")));
        MidiFile file;
        QVERIFY(Read(file, original));
        // Pairing and sorting are done as for a file in use; neither may change the bytes written.
        file.pairNoteEvents();
        file.sortTracks();
        QCOMPARE(Hex(Written(file)), Hex(original));

        // Running status is expanded on writing; the events stay the same.
        MidiFile format0;
        QVERIFY(Read(format0, Fixture("format0.mid")));
        // The bytes may differ from the fixture here, so the written file is read again and its
        // events are compared instead.
        format0.sortTracks();
        MidiFile again;
        QVERIFY(Read(again, Written(format0)));
        QCOMPARE(Describe(again.track(0)), Describe(format0.track(0)));
    }

    void reportsAFailingStream() {
        MidiFile file;
        std::ostringstream out;
        // The stream is bad before the first byte, so saveTo has to notice the stream's state and
        // return false.
        out.setstate(std::ios::badbit);
        QVERIFY(!file.saveTo(out));
    }
};

QTEST_GUILESS_MAIN(TestMidiWrite)
#include "test_midi_write.moc"
