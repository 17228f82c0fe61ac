// Reading Standard MIDI Files: good files of both formats (binary and byte
// text), the odd files that still read, and broken or hostile files, each a
// failed read with its reason in the log and memory bounded by the input.

#include "MidiTestSupport.h"

#include <QtTest>

#include <sstream>

using namespace vynoa;
using namespace vynoa::test;

namespace {

std::string Body(const QString& byte_text) { return FromByteText(byte_text); }

// A format 1 file of two tracks; the first chunk's declared length is `length`.
std::string TwoTracksWithFirstLength(uint32_t length) {
    std::string file = HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 90 3c 64 v96 90 3c 00 v0 ff 2f 00")) +
                       TrackChunk(Body("v0 ff 2f 00"));
    const size_t at = 14 + 4;  // past the header and "MTrk"
    for (int i = 0; i < 4; ++i) {
        // Overwrites the length big-endian, highest byte first: 40 becomes 00 00 00 28 and
        // 0x7FFFFFFF becomes 7f ff ff ff. The body keeps its true 12 bytes, so the declared length
        // and the content disagree.
        file[at + static_cast<size_t>(i)] = static_cast<char>((length >> (8 * (3 - i))) & 0xFF);
    }
    return file;
}

}  // namespace

// When a read fails, the reason is not in the return value but in the log, so the tests keep a
// MidiLogCapture alive around reads whose messages matter. Slots ending in `_data` supply the rows
// that Qt Test runs through the slot of the same name.
class TestMidiRead : public QObject {
    Q_OBJECT

private slots:
    void readsGoodFiles_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<int>("notePairs");

        // One string per track, one tick:bytes entry per event. Ticks are summed deltas, and
        // events sent by running status are written with their status, as in `192:80 40 40`. That
        // last note end has no start, so the file has 2 pairs, not 3.
        const QStringList format0{
            "0:ff 03 06 e6 97 8b e5 be 8b | 0:ff 51 03 07 a1 20 | 0:c0 00 | 0:ff 05 03 e4 bd a0 | 0:90 3c 64 | "
            "96:90 3c 00 | 96:ff 05 03 e5 a5 bd | 96:90 3e 64 | 192:80 3e 40 | 192:80 40 40 | 192:ff 2f 00"};
        QTest::newRow("format 0, byte text") << "format0.txt" << 96 << format0 << 2;
        QTest::newRow("format 0, binary") << "format0.mid" << 96 << format0 << 2;
        // The long meta event has the length 81 00, that is 1 * 128 + 0, and with its four leading
        // bytes makes 132. The pedal events at 480 and 720 are not counted in the pair total,
        // which stays 1.
        QTest::newRow("format 1 with a conductor track")
            << "format1.txt" << 480
            << QStringList{"0:ff 03 06 e6 ad 8c e6 9b b2 | 0:ff 51 03 07 a1 20 | 0:ff 58 04 04 02 18 08 | "
                           "1920:ff 51 03 0a 2c 2b | 1920:ff 2f 00",
                           "0:ff 03 06 e4 ba ba e5 a3 b0 | 0:f0 7e 7f 09 01 f7 | 0:f7 f3 01 | "
                           "0:ff 01 81 00 ...(132 bytes) | 0:90 3c 64 | 480:90 3c 00 | 480:b0 40 7f | "
                           "720:b0 40 00 | 960:ff 2f 00"}
            << 1;
        QTest::newRow("SMPTE division") << "smpte.txt" << 1000
                                        << QStringList{"0:90 3c 64 | 1000:90 3c 00 | 1000:ff 2f 00"} << 1;
    }

    void readsGoodFiles() {
        QFETCH(QString, fixture);
        QFETCH(int, resolution);
        QFETCH(QStringList, tracks);
        QFETCH(int, notePairs);

        MidiLogCapture log;
        MidiFile file;
        QVERIFY(Read(file, Fixture(fixture)));
        QVERIFY(file.status());
        QVERIFY(log.lines().isEmpty());
        QVERIFY(file.isAbsoluteTicks());
        QCOMPARE(file.resolution(), resolution);
        QStringList described;
        int sequence = 0;
        for (int t = 0; t < file.trackCount(); ++t) {
            described << Describe(file.track(t));
            for (const MidiTimedEvent& event : file.track(t)) {
                QCOMPARE(event.track(), t);
                // The counter lives outside the track loop: sequence numbers start at 1 and run on
                // from one track to the next without a restart.
                QCOMPARE(event.sequence(), ++sequence);
            }
        }
        QCOMPARE(described, tracks);
        QCOMPARE(file.pairNoteEvents(), notePairs);
        QVERIFY(file.isPaired());
    }

    void readsTextsTemposAndPairs() {
        MidiFile format0;
        QVERIFY(Read(format0, Fixture("format0.txt")));
        const MidiTrackEvents& track = format0.track(0);
        QVERIFY(track[0].isTrackNameMeta());
        QCOMPARE(QString::fromStdString(track[0].metaText()), QStringLiteral("旋律"));
        QVERIFY(track[3].isLyricMeta());
        QCOMPARE(QString::fromStdString(track[3].metaText()), QStringLiteral("你"));
        QCOMPARE(QString::fromStdString(track[6].metaText()), QStringLiteral("好"));
        QVERIFY(track[1].isTempoChange());
        // The three data bytes 07 a1 20 are 500000 microseconds a quarter, and 60,000,000 /
        // 500,000 gives the 120 BPM checked next.
        QCOMPARE(track[1].tempoMicroseconds(), 500000);
        QCOMPARE(track[1].tempoBpm(), 120.0);

        format0.pairNoteEvents();
        // C4: a note start ended by running status with velocity 0.
        QCOMPARE(track[4].pairedEvent(), &track[5]);
        QCOMPARE(track[5].pairedEvent(), &track[4]);
        QCOMPARE(track[4].pairedDuration(), 96);
        // D4 ends with 0x80; the running-status note off of E4 has no start.
        QCOMPARE(track[7].pairedEvent(), &track[8]);
        QVERIFY(!track[9].isPaired());
        QCOMPARE(track[9].keyNumber(), 0x40);

        MidiFile format1;
        QVERIFY(Read(format1, Fixture("format1.txt")));
        // 0a 2c 2b is 10 * 65536 + 44 * 256 + 43 = 666667, the whole number nearest to 60,000,000
        // / 90.
        QCOMPARE(format1.track(0)[3].tempoMicroseconds(), 666667);
        std::string text;
        // Eight times 16 characters make 128, the shortest text whose length needs two bytes. The
        // text must start after both of them.
        for (int i = 0; i < 8; ++i) {
            text += "0123456789abcdef";
        }
        QCOMPARE(format1.track(1)[3].metaText(), text);
        format1.pairNoteEvents();
        // The sustain pedal's on is paired with its off; pedals are not counted as notes.
        QCOMPARE(format1.track(1)[6].pairedEvent(), &format1.track(1)[7]);
        QCOMPARE(format1.track(1)[6].pairedDuration(), 240);
    }

    void readsOddFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("format 1 with no track") << ToQt(HeaderChunk(1, 0, 480)) << 480 << QStringList() << QStringList();
        // Zero is read without complaint; refusing such a file is left to the import, which needs
        // a resolution to rescale.
        QTest::newRow("division 0") << ToQt(HeaderChunk(0, 1, 0) + TrackChunk(Body("v0 ff 2f 00"))) << 0
                                    << QStringList{"0:ff 2f 00"} << QStringList();
        QTest::newRow("SMPTE with 0 subframes")
            << ToQt(HeaderChunk(0, 1, 0xE700) + TrackChunk(Body("v0 ff 2f 00"))) << 0 << QStringList{"0:ff 2f 00"}
            << QStringList();
        // EC is -20 in two's complement, so 20 frames of 4 subframes give 80 ticks a second. The
        // odd rate is logged in two lines but the read still succeeds.
        QTest::newRow("unknown frame rate") << ToQt(HeaderChunk(0, 1, 0xEC04) + TrackChunk(Body("v0 ff 2f 00"))) << 80
                                            << QStringList{"0:ff 2f 00"}
                                            << QStringList{"Warning: unknown FPS: 20", "Using non-standard FPS: 20"};
        // 81 05 is 1 * 128 + 5 = 133. The event has 137 bytes because FF, the type and the two
        // length bytes are kept in front of the data.
        QTest::newRow("meta length 81 05 is 133 bytes")
            << ToQt(HeaderChunk(0, 1, 96) + TrackChunk(Body("v0 ff 7f 81 05") + std::string(133, 'x') +
                                                        Body("v0 ff 2f 00")))
            << 96 << QStringList{"0:ff 7f 81 05 ...(137 bytes) | 0:ff 2f 00"} << QStringList();
        QTest::newRow("track without end of track ends at its chunk end")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 90 3c 64 v96 90 3c 00")) +
                    TrackChunk(Body("v5 ff 2f 00")))
            << 96 << QStringList{"0:90 3c 64 | 96:90 3c 00", "5:ff 2f 00"} << QStringList();
        // If parsed, 01 02 03 would be a delta followed by a data byte with no status. The
        // declared chunk length carries the reader over them to the next `MTrk`.
        QTest::newRow("bytes after end of track are skipped with the chunk")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 ff 2f 00 01 02 03")) + TrackChunk(Body("v0 f8")))
            << 96 << QStringList{"0:ff 2f 00", "0:f8"} << QStringList();
        // The declared 0x7FFFFFFF bytes are not there, yet a last track may end where the input
        // does. TwoTracksWithFirstLength shows the other case: with a chunk still to come, a
        // length past the end is a failure.
        QTest::newRow("last chunk cut at the input's end")
            << ToQt(HeaderChunk(0, 1, 96) + "MTrk" + Body("7f ff ff ff v0 90 3c 64 v96 3c 00 v0 ff 2f 00")) << 96
            << QStringList{"0:90 3c 64 | 96:90 3c 00 | 96:ff 2f 00"} << QStringList();
        QTest::newRow("empty track chunk") << ToQt(HeaderChunk(0, 1, 96) + TrackChunk("")) << 96 << QStringList{""}
                                           << QStringList();
        QTest::newRow("system messages of one byte")
            << ToQt(HeaderChunk(0, 1, 96) + TrackChunk(Body("v0 f8 v1 fe v1 f6"))) << 96
            << QStringList{"0:f8 | 1:fe | 2:f6"} << QStringList();
        // An omitted status repeats the one before with its own data size: one byte after c1, two
        // after e2. `06` alone is therefore a full message, and `7f 7f` is one message, not two.
        QTest::newRow("running status for one-byte messages")
            << ToQt(HeaderChunk(0, 1, 96) + TrackChunk(Body("v0 c1 05 v10 06 v0 e2 00 40 v10 7f 7f")))
            << 96 << QStringList{"0:c1 05 | 10:c1 06 | 10:e2 00 40 | 20:e2 7f 7f"} << QStringList();
        // Eight of the largest (four-byte) deltas and one of 7 reach it.
        QString largest_body;
        QStringList largest_events;
        // Eight deltas of 268,435,455 come to 2,147,483,640, and the final 7 makes 2,147,483,647,
        // the largest 32-bit int.
        for (qint64 k = 1; k <= 9; ++k) {
            largest_body += k < 9 ? QStringLiteral("ff ff ff 7f f8 ") : QStringLiteral("07 f8");
            largest_events << QStringLiteral("%1:f8").arg(k < 9 ? k * 0x0FFFFFFF : 2147483647);
        }
        QTest::newRow("largest tick") << ToQt(HeaderChunk(0, 1, 96) + TrackChunk(Body(largest_body)))
                                      << 96 << QStringList{largest_events.join(" | ")} << QStringList();
    }

    void readsOddFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, resolution);
        QFETCH(QStringList, tracks);
        QFETCH(QStringList, log);

        MidiLogCapture capture;
        MidiFile file;
        QVERIFY(Read(file, ToStd(bytes)));
        QCOMPARE(file.resolution(), resolution);
        QStringList described;
        for (int t = 0; t < file.trackCount(); ++t) {
            described << Describe(file.track(t));
        }
        QCOMPARE(described, tracks);
        QCOMPARE(capture.lines(), log);
    }

    void refusesBrokenFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        const std::string header = HeaderChunk(0, 1, 96);
        const auto track = [&](const char* byte_text) { return ToQt(header + TrackChunk(Body(byte_text))); };
        // Only the length field varies; the three fields after it stay six bytes. In byte text,
        // `4'5` is the number 5 in four bytes.
        const auto headerWithLength = [](const char* length) {
            return ToQt(FromByteText(QStringLiteral("\"MThd\" %1 2'0 2'1 2'96").arg(length)) +
                        TrackChunk(FromByteText("v0 ff 2f 00")));
        };

        QTest::newRow("empty input") << QByteArray() << "Bad MIDI data input";
        QTest::newRow("byte text of no MIDI file") << QByteArray("90 3c 64\n") << "Bad MIDI data input";
        QTest::newRow("binary of no MIDI file") << QByteArray("\x00\x01\x02", 3) << "Bad MIDI data input";
        QTest::newRow("header cut") << QByteArray("MTh") << "Expecting 'd' at fourth byte, but found nothing.";
        QTest::newRow("not a header") << QByteArray("MTrd\0\0\0\6", 8) << "Expecting 'h' at third byte but got 'r'";
        QTest::newRow("header length 0") << headerWithLength("4'0") << "The header size is 0 bytes.";
        QTest::newRow("header length 5") << headerWithLength("4'5") << "The header size is 5 bytes.";
        // The field is read as unsigned: ff ff ff ff is reported as 4294967295, not as -1.
        QTest::newRow("header length 0xFFFFFFFF") << headerWithLength("ff ff ff ff")
                                                  << "The header size is 4294967295 bytes.";
        QTest::newRow("header fields cut") << QByteArray("MThd\0\0\0\6\0\1", 10)
                                           << "ProjectError: unexpected end of file.";
        QTest::newRow("format 2") << ToQt(HeaderChunk(2, 1, 96) + TrackChunk(Body("v0 ff 2f 00")))
                                  << "ProjectError: cannot handle a type-2 MIDI file";
        QTest::newRow("format 0 with two tracks")
            << ToQt(HeaderChunk(0, 2, 96) + TrackChunk(Body("v0 ff 2f 00")) + TrackChunk(Body("v0 ff 2f 00")))
            << "ProjectError: Type 0 MIDI file can only contain one track";
        QTest::newRow("300 tracks declared, one present")
            << ToQt(HeaderChunk(1, 300, 96) + TrackChunk(Body("v0 ff 2f 00")))
            << "Expecting 'M' at first byte in track, but found nothing.";
        QTest::newRow("another chunk in place of MTrk")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 ff 2f 00")) + "XFIH" + std::string(4, '\0'))
            << "Expecting 'M' at first byte in track but got 'X'";
        // 24 bytes follow the length field: 12 of the first body and 12 of the second chunk.
        // Skipping 40 swallows the second track, so its `MTrk` is missing. The two rows after it
        // do the same with lengths at and beyond the largest 32-bit int.
        QTest::newRow("chunk length past the end") << ToQt(TwoTracksWithFirstLength(40))
                                                   << "Expecting 'M' at first byte in track, but found nothing.";
        QTest::newRow("chunk length 0x7FFFFFFF") << ToQt(TwoTracksWithFirstLength(0x7FFFFFFF))
                                                 << "Expecting 'M' at first byte in track, but found nothing.";
        QTest::newRow("chunk length 0xFFFFFFFF") << ToQt(TwoTracksWithFirstLength(0xFFFFFFFF))
                                                 << "Expecting 'M' at first byte in track, but found nothing.";
        QTest::newRow("chunk length cut") << ToQt(header + "MTrk" + std::string(2, '\0'))
                                          << "ProjectError: unexpected end of file.";
        // A variable-length number has at most four bytes here, as the `largest tick` row uses.
        // These rows put a fifth in a delta and in a sysex length; in a meta length it is caught
        // with another message.
        QTest::newRow("five-byte VLQ") << track("v0 90 3c 64 81 81 81 81 81 00 90 3c 00") << "VLV number is too large";
        QTest::newRow("five-byte delta") << track("86 80 80 80 29 f8") << "VLV number is too large";
        QTest::newRow("five-byte sysex length") << track("v0 f0 81 81 81 81 00") << "VLV number is too large";
        // 9 * 268,435,455 = 2,415,919,095 exceeds the largest 32-bit int, 2,147,483,647. The
        // message quotes the full sum, so the addition must not wrap before it is checked.
        QTest::newRow("ticks adding up beyond int")
            << track("v268435455 f8 v268435455 f8 v268435455 f8 v268435455 f8 v268435455 f8 "
                     "v268435455 f8 v268435455 f8 v268435455 f8 v268435455 f8")
            << "ProjectError: event tick is too large: 2415919095";
        QTest::newRow("data byte with no status") << track("v0 3c 64") << "ProjectError: running command with no previous command";
        // `3c` would need a status from the event before, and a meta event leaves none to repeat.
        // The same holds after sysex in the next row, where the logged byte is the reason looked
        // for.
        QTest::newRow("running status after a meta event")
            << track("v0 ff 01 00 v0 3c") << "ProjectError: running status not permitted with meta and sysex event.";
        QTest::newRow("running status after sysex") << track("v0 f0 01 f7 v0 3c") << "Byte is 0x3c";
        QTest::newRow("status byte as data") << track("v0 90 3c 80") << "MIDI data byte too large: 128";
        QTest::newRow("meta length of five bytes") << track("v0 ff 01 81 81 81 81 00")
                                                   << "ProjectError: cannot handle large VLVs";
        // Here the input itself ends after two of the five bytes. In the next row the same body is
        // followed by more bytes, but they belong to the next chunk, so the chunk's end must be
        // the bound and the message differs.
        QTest::newRow("meta length past the input") << track("v0 ff 01 05 41 42")
                                                     << "ProjectError: unexpected end of file.";
        QTest::newRow("meta length past the chunk")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 ff 01 05 41 42")) + TrackChunk(Body("v0 ff 2f 00")))
            << "ProjectError: unexpected end of track chunk.";
        QTest::newRow("sysex length past the chunk")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 f0 83 00 7e")) + TrackChunk(Body("v0 ff 2f 00")))
            << "ProjectError: unexpected end of track chunk.";
        QTest::newRow("delta past the chunk")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 f8 81")) + TrackChunk(Body("v0 ff 2f 00")))
            << "ProjectError: unexpected end of track chunk.";
        QTest::newRow("message cut by its chunk")
            << ToQt(HeaderChunk(1, 2, 96) + TrackChunk(Body("v0 90 3c")) + TrackChunk(Body("v0 ff 2f 00")))
            << "ProjectError: unexpected end of track chunk.";
    }

    void refusesBrokenFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        MidiLogCapture log;
        MidiFile file;
        file.setSourceName("song.mid");
        QVERIFY(!Read(file, ToStd(bytes)));
        QVERIFY(!file.status());
        // Searches for the reason among the logged lines, since one failure can log more than one,
        // as namesTheSourceInHeaderErrors shows. On a mismatch the whole log is printed.
        QVERIFY2(log.lines().contains(reason), qPrintable(log.lines().join('\n')));
    }

    void namesTheSourceInHeaderErrors() {
        MidiLogCapture log;
        MidiFile file;
        file.setSourceName("song.mid");
        QVERIFY(!Read(file, "MIDI"));
        QCOMPARE(log.lines(), (QStringList{"File song.mid is not a MIDI file", "Expecting 'T' at second byte but got 'I'"}));
        QVERIFY(!Read(file, "M"));
        // The capture goes on collecting, so the first two lines belong to the read before and are
        // passed over. The same MidiFile is used again after a failed read.
        QCOMPARE(log.lines().mid(2), (QStringList{"In file song.mid: unexpected end of file.",
                                                   "Expecting 'T' at second byte, but found nothing."}));
    }

    // Every prefix of a good file fails, except a cut between two events of the
    // last track: that track then ends at the input's end, holding the events
    // before the cut.
    void readsEveryCutSafely_data() {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("format 0") << "format0.mid";
        QTest::newRow("format 1") << "format1.txt";
    }

    void readsEveryCutSafely() {
        QFETCH(QString, fixture);
        std::string bytes = Fixture(fixture);
        // A binary file starts with `M`. Byte text has to be turned into bytes first, since the
        // cuts below must fall between bytes of MIDI data and not between characters of its
        // notation.
        if (bytes.at(0) != 'M') {
            bytes = FromByteText(QString::fromStdString(bytes));
        }
        MidiFile whole;
        QVERIFY(Read(whole, bytes));
        const int last = whole.trackCount() - 1;

        MidiLogCapture quiet;
        int good_cuts = 0;
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            MidiFile part;
            if (!Read(part, bytes.substr(0, cut))) {
                continue;
            }
            // For the 11 events of format0.mid the good cuts leave 0 to 10 events, 11 in all,
            // which is why the final count equals the track's size.
            ++good_cuts;
            QCOMPARE(part.trackCount(), whole.trackCount());
            for (int t = 0; t < last; ++t) {
                QCOMPARE(Describe(part.track(t)), Describe(whole.track(t)));
            }
            const MidiTrackEvents& cut_track = part.track(last);
            QVERIFY2(cut_track.size() < whole.track(last).size(), qPrintable(QString::number(cut)));
            for (int j = 0; j < cut_track.size(); ++j) {
                QCOMPARE(cut_track[j].bytes(), whole.track(last)[j].bytes());
                QCOMPARE(cut_track[j].tick(), whole.track(last)[j].tick());
            }
        }
        // One good cut per event boundary of the last track, and the empty track.
        QCOMPARE(good_cuts, whole.track(last).size());
    }

    void loadsFromTheStreamPosition() {
        const std::string bytes = "junk" + Fixture("format0.mid");
        std::istringstream in(bytes);
        // Leaves the stream just after the 4 bytes of `junk`. The constructor reads from there; a
        // reader that went back to the start would find no header.
        in.seekg(4);
        MidiFile file(in);
        QVERIFY(file.status());
        QCOMPARE(file.track(0).size(), 11);
    }
};

QTEST_GUILESS_MAIN(TestMidiRead)
#include "test_midi_read.moc"
