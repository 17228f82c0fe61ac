// MIDI events: what each message is taken for, the builders' bytes, the
// order tracks are sorted in (read and built events together), note and
// pedal pairs, and delta and absolute ticks.

#include "MidiTestSupport.h"

#include <QtTest>

#include <climits>
#include <functional>

using namespace vynoa;
using namespace vynoa::test;

using Builder = std::function<int(MidiFile&)>;
// QFETCH and addColumn carry values through the Qt meta-type system, which has to know the
// function type. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(Builder)

namespace {

// fromHex skips characters that are not hexadecimal digits, so a typing error in a row shortens
// the message instead of raising an error.
std::string Bytes(const QString& hex) { return ToStd(QByteArray::fromHex(hex.toLatin1())); }

// Everything an event says about its message, in one line.
QString Summary(const MidiTimedEvent& e) {
    // These four numbers are printed for any message, with -1 for a byte that it does not have, so
    // the columns keep their places.
    QStringList out{QString::number(e.statusByte()), QString::number(e.channel()), QString::number(e.dataByte1()),
                    QString::number(e.dataByte2())};
    const std::pair<bool, const char*> flags[] = {
        {e.isNoteStart(), "noteStart"},         {e.isNoteEnd(), "noteEnd"},     {e.isPolyPressure(), "polyPressure"},
        {e.isControlChange(), "controlChange"}, {e.isMeta(), "meta"},           {e.isTrackEnd(), "trackEnd"},
        {e.isTrackNameMeta(), "trackName"},     {e.isLyricMeta(), "lyric"},     {e.isTempoChange(), "tempo"},
    };
    // The flags are tested independently and not as alternatives, so an event wrongly taken for
    // two kinds shows both names.
    for (const auto& [set, name] : flags) {
        if (set) {
            out << name;
        }
    }
    if (e.metaType() >= 0) {
        out << QStringLiteral("type=%1").arg(e.metaType());
    }
    if (e.keyNumber() >= 0) {
        out << QStringLiteral("key=%1").arg(e.keyNumber());
    }
    // Zero microseconds counts as a tempo here, although no BPM can be derived from it; the row
    // for it expects us=0 bpm=-1.
    if (e.tempoMicroseconds() >= 0) {
        out << QStringLiteral("us=%1 bpm=%2").arg(e.tempoMicroseconds()).arg(e.tempoBpm());
    }
    if (!e.metaText().empty()) {
        // Printed as hexadecimal because the data may be binary, such as the three bytes of a
        // tempo.
        out << QStringLiteral("text=") + QString::fromLatin1(ToQt(e.metaText()).toHex());
    }
    return out.join(' ');
}

// Reads a format 0 file whose only track holds `byte_text`.
void ReadTrack(MidiFile& file, const QString& byte_text) {
    // A failing QVERIFY returns from this helper alone. The calling test is marked as failed but
    // runs on with the file as it is.
    QVERIFY(Read(file, HeaderChunk(0, 1, 96) + TrackChunk(FromByteText(byte_text))));
}

// "a-b" for each pair, a being the earlier index.
QString Pairs(const MidiTrackEvents& track) {
    QStringList out;
    for (int a = 0; a < track.size(); ++a) {
        // Starting after `a` lists a pair once, under its earlier event, and orders the output by
        // that event. Links are compared by address, so copies of events would not match.
        for (int b = a + 1; b < track.size(); ++b) {
            if (track[a].pairedEvent() == &track[b]) {
                // Pairs point at each other; a one-sided link shows as such.
                out << QString::fromLatin1(track[b].pairedEvent() == &track[a] ? "%1-%2" : "%1->%2").arg(a).arg(b);
            }
        }
    }
    return out.join(' ');
}

}  // namespace

// Shares no state between tests: each one builds or reads its own MidiFile. Expected tracks are
// written as "tick:bytes" joined by bars, the form that Describe gives.
class TestMidiEvents : public QObject {
    Q_OBJECT

private slots:
    void describesMessages_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("summary");

        QTest::newRow("empty") << "" << "-1 -1 -1 -1";
        // 0x92 is 146: the high nibble 9 is a note on, the low nibble the channel, 2. Key 0x3c is
        // 60 and velocity 0x64 is 100.
        QTest::newRow("note start") << "923c64" << "146 2 60 100 noteStart key=60";
        QTest::newRow("velocity 0 ends a note") << "933c00" << "147 3 60 0 noteEnd key=60";
        QTest::newRow("note off") << "853c40" << "133 5 60 64 noteEnd key=60";
        // Without a velocity the message is neither a start nor an end, and it reports no key,
        // though its data byte is there.
        QTest::newRow("note message of two bytes") << "903c" << "144 0 60 -1";
        QTest::newRow("poly pressure") << "a03c10" << "160 0 60 16 polyPressure key=60";
        QTest::newRow("control change") << "b1407f" << "177 1 64 127 controlChange";
        QTest::newRow("program change") << "c005" << "192 0 5 -1";
        // In a meta event the first data byte is the type and the second the start of the length.
        // The channel is just the low nibble of ff. 0x07a120 is 500000 microseconds, or 60000000 /
        // 500000 = 120 BPM.
        QTest::newRow("tempo") << "ff510307a120" << "255 15 81 3 meta tempo type=81 us=500000 bpm=120 text=07a120";
        QTest::newRow("tempo of 0 microseconds") << "ff5103000000" << "255 15 81 3 meta tempo type=81 us=0 bpm=-1 text=000000";
        // The type alone does not make a tempo; the length has to be 3 as well.
        QTest::newRow("tempo of four bytes is no tempo") << "ff510407a12000" << "255 15 81 4 meta type=81 text=07a12000";
        QTest::newRow("track name") << "ff03024142" << "255 15 3 2 meta trackName type=3 text=4142";
        // The length 81 00 stands for 128 but one byte follows. The text starts after both length
        // bytes and holds what is there.
        QTest::newRow("lyric with a two-byte length") << "ff05810041" << "255 15 5 129 meta lyric type=5 text=41";
        // Leading 80 bytes add nothing to the value, so the length is 1, yet all four bytes have
        // to be skipped to reach the text.
        QTest::newRow("length of four bytes") << "ff018080800141" << "255 15 1 128 meta type=1 text=41";
        QTest::newRow("end of track") << "ff2f00" << "255 15 47 0 meta trackEnd type=47";
        // A meta event needs its length byte; without one, not even an end of track is recognised.
        QTest::newRow("two bytes are no meta event") << "ff2f" << "255 15 47 -1";
        QTest::newRow("sysex") << "f07e7ff7" << "240 0 126 127";
    }

    void describesMessages() {
        QFETCH(QString, hex);
        QFETCH(QString, summary);
        const MidiTimedEvent event(0, Bytes(hex));
        QCOMPARE(Summary(event), summary);
    }

    void buildsMessages_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QString>("hex");

        // Values are cut to their bit fields, not clamped: channel 17 & 15 = 1, key 200 & 127 = 72
        // (0x48), velocity 300 & 127 = 44 (0x2c).
        QTest::newRow("note on, masked") << Builder([](MidiFile& f) { return f.appendNoteOnEvent(0, 0, 17, 200, 300); })
                                         << "91 48 2c";
        QTest::newRow("note off is a note on at velocity 0")
            << Builder([](MidiFile& f) { return f.appendNoteOffEvent(0, 0, 2, 60); }) << "92 3c 00";
        QTest::newRow("program") << Builder([](MidiFile& f) { return f.appendProgramEvent(0, 0, 0, 130); }) << "c0 02";
        QTest::newRow("tempo 120") << Builder([](MidiFile& f) { return f.appendTempoEvent(0, 0, 120.0); })
                                   << "ff 51 03 07 a1 20";
        // 60000000 / 90 = 666666.67, rounded up to 666667 = 0x0a2c2b; cutting it off would end in
        // 2a.
        QTest::newRow("tempo 90 rounds") << Builder([](MidiFile& f) { return f.appendTempoEvent(0, 0, 90.0); })
                                         << "ff 51 03 0a 2c 2b";
        QTest::newRow("tempo 0 is the slowest") << Builder([](MidiFile& f) { return f.appendTempoEvent(0, 0, 0.0); })
                                                << "ff 51 03 ff ff ff";
        // 60000000 / 1e9 is 0.06 and would round to 0, a tempo without a BPM, so 1 is the lower
        // limit.
        QTest::newRow("tempo too fast is 1 microsecond")
            << Builder([](MidiFile& f) { return f.appendTempoEvent(0, 0, 1e9); }) << "ff 51 03 00 00 01";
        QTest::newRow("track name") << Builder([](MidiFile& f) { return f.appendTrackNameEvent(0, 0, "AB"); })
                                    << "ff 03 02 41 42";
        QTest::newRow("empty lyric") << Builder([](MidiFile& f) { return f.appendLyricEvent(0, 0, ""); })
                                     << "ff 05 00";
        // 200 is 1 * 128 + 72, so the length takes two bytes, 81 48. With ff 05 before it the
        // event has 4 + 200 = 204 bytes.
        QTest::newRow("lyric of 200 bytes")
            << Builder([](MidiFile& f) { return f.appendLyricEvent(0, 0, std::string(200, 'a')); })
            << "ff 05 81 48 ...(204 bytes)";
    }

    void buildsMessages() {
        QFETCH(Builder, build);
        QFETCH(QString, hex);
        MidiFile file;
        // The builder returns the index of the new event in its track, 0 here because a new file
        // starts with one empty track.
        QCOMPARE(build(file), 0);
        QCOMPARE(Describe(file.track(0)), "0:" + hex);
        QCOMPARE(file.event(0, 0).sequence(), 0);
        QCOMPARE(file.event(0, 0).track(), 0);
    }

    void refusesBuildingIntoNoTrack() {
        MidiLogCapture log;
        MidiFile file;
        // A new file has track 0 alone, so 1 and -1 are both out of range. Building into them
        // returns -1, logs a line and does not create the track.
        QCOMPARE(file.appendNoteOnEvent(1, 0, 0, 60, 100), -1);
        QCOMPARE(file.appendTempoEvent(-1, 0, 120), -1);
        QCOMPARE(file.trackCount(), 1);
        QVERIFY(file.track(0).empty());
        QCOMPARE(log.lines().size(), 2);
    }

    void sortsBuiltEventsAtOneTick() {
        MidiFile file;
        file.appendNoteOnEvent(0, 0, 0, 60, 50);
        // Added early, and again further down, so that the sort has to carry both ends of track
        // behind the notes.
        file.track(0).append(MidiTimedEvent(0, Bytes("ff2f00")));
        file.appendNoteOffEvent(0, 0, 0, 62);
        file.appendProgramEvent(0, 0, 0, 0);
        file.track(0).append(MidiTimedEvent(0, Bytes("b00764")));
        file.appendTempoEvent(0, 0, 120);
        file.appendLyricEvent(0, 0, "la");
        file.track(0).append(MidiTimedEvent(0, Bytes("b00105")));
        file.track(0).append(MidiTimedEvent(0, Bytes("b00714")));
        file.track(0).append(MidiTimedEvent(0, Bytes("803e40")));
        file.track(0).append(MidiTimedEvent(0, Bytes("e00040")));
        file.appendTrackNameEvent(0, 0, "A");
        file.track(0).append(MidiTimedEvent(0, Bytes("ff2f00")));
        // Added last with the lowest tick: the tick decides before any rule about the kind of
        // message.
        file.appendNoteOnEvent(0, -5, 0, 40, 50);
        file.sortTracks();
        // Both forms of note end, 90 with velocity 0 and a real 80, rank the same and keep the
        // order they were added in, ahead of the note start at the same tick.
        QCOMPARE(Describe(file.track(0)),
                 "-5:90 28 32 | "
                 // metas in the order they were added, then control changes by controller and value
                 "0:ff 51 03 07 a1 20 | 0:ff 05 02 6c 61 | 0:ff 03 01 41 | 0:b0 01 05 | 0:b0 07 14 | 0:b0 07 64 | "
                 // other channel messages, note ends, note starts, ends of track
                 "0:c0 00 | 0:e0 00 40 | 0:90 3e 00 | 0:80 3e 40 | 0:90 3c 32 | 0:ff 2f 00 | 0:ff 2f 00");
    }

    // Read events keep their file order at one tick and come before events
    // built afterwards; built events follow among themselves the order above.
    void sortsReadAndBuiltEventsTogether() {
        MidiFile file;
        ReadTrack(file, "v0 90 3c 64 v0 ff 01 01 41 v0 90 3c 00 v10 ff 2f 00");
        file.appendNoteOnEvent(0, 0, 0, 64, 50);
        file.appendLyricEvent(0, 0, "B");
        // Shares tick 10 with the end of track that was read. Being built, it sorts after that
        // one, so the end of track comes last among built events but not before them here.
        file.appendNoteOffEvent(0, 10, 0, 64);
        file.appendNoteOnEvent(0, 5, 0, 65, 50);
        file.sortTracks();
        QCOMPARE(Describe(file.track(0)), "0:90 3c 64 | 0:ff 01 01 41 | 0:90 3c 00 | 0:ff 05 01 42 | 0:90 40 32 | "
                                          "5:90 41 32 | 10:ff 2f 00 | 10:90 40 00");
    }

    void sortsOnlyAbsoluteTicks() {
        MidiLogCapture log;
        MidiFile file;
        file.appendNoteOnEvent(0, 20, 0, 60, 50);
        file.appendNoteOnEvent(0, 10, 0, 62, 50);
        // The ticks 20 and 10 become the deltas 20 and -10. Reordering deltas would change the
        // sums, so the sort has to leave the track alone.
        file.toDeltaTimes();
        file.sortTracks();
        // Looks at the last line because the negative delta has already been logged by then.
        QCOMPARE(log.lines().last(), QStringLiteral("Warning: Sorting only allowed in absolute tick mode."));
        file.toAbsoluteTimes();
        // The events are still in the order they were added, which shows that nothing was moved.
        QCOMPARE(Describe(file.track(0)), "20:90 3c 32 | 10:90 3e 32");
    }

    void pairsNotesAndPedals_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("pairs");
        // What pairNoteEvents returns: note pairs only, so the pedal rows expect 0 even where
        // events are linked.
        QTest::addColumn<int>("notes");

        QTest::newRow("one note") << "v0 90 3c 64 v10 80 3c 00" << "0-1" << 1;
        // Ends are matched like brackets: the end at index 2 closes the start at 1, and the end at
        // 3 closes the start at 0.
        QTest::newRow("same key nests, latest start first")
            << "v0 90 3c 64 v10 90 3c 64 v10 90 3c 00 v10 90 3c 00" << "0-3 1-2" << 2;
        QTest::newRow("channels and keys kept apart")
            << "v0 90 3c 64 v0 91 3c 64 v0 90 3e 64 v10 81 3c 00 v0 80 3e 00 v0 80 3c 00" << "0-5 1-3 2-4" << 3;
        QTest::newRow("end without start, start without end") << "v0 80 3c 00 v10 90 3e 64" << "" << 0;
        // A second "on" while the pedal is down opens nothing new. The first "off" pairs with
        // index 0, and the second finds nothing open.
        QTest::newRow("sustain on and off") << "v0 b0 40 7f v10 b0 40 7f v10 b0 40 00 v10 b0 40 00" << "0-2" << 0;
        // The switch is on from 64 (0x40) and off up to 63 (0x3f). The first "off" has no "on"
        // before it and stays unpaired.
        QTest::newRow("pedal off before any on") << "v0 b0 40 00 v10 b0 40 40 v10 b0 40 3f" << "1-2" << 0;
        QTest::newRow("pedal on again after off") << "v0 b0 40 7f v1 b0 40 00 v1 b0 40 7f v1 b0 40 00"
                                                  << "0-1 2-3" << 0;
        // The numbers are 0x45, 0x50, 0x5a and 0x7a. They are released in reverse order, so
        // controllers sharing one state would give other pairs.
        QTest::newRow("switches 69, 80, 90, 122") << "v0 b0 45 7f v0 b0 50 7f v0 b0 5a 7f v0 b0 7a 7f "
                                                     "v1 b0 7a 00 v1 b0 5a 00 v1 b0 50 00 v1 b0 45 00"
                                                  << "0-7 1-6 2-5 3-4" << 0;
        // Controllers 7 and 70 (0x46) take values of 127 and 0 as well, so the value alone must
        // not make a pair.
        QTest::newRow("other controllers do not pair") << "v0 b0 07 7f v10 b0 07 00 v0 b0 46 7f v0 b0 46 00" << "" << 0;
        QTest::newRow("pedals per channel") << "v0 b0 40 7f v0 b1 40 7f v1 b1 40 00 v1 b0 40 00" << "0-3 1-2" << 0;
    }

    void pairsNotesAndPedals() {
        QFETCH(QString, track);
        QFETCH(QString, pairs);
        QFETCH(int, notes);
        MidiFile file;
        ReadTrack(file, track);
        QCOMPARE(file.pairNoteEvents(), notes);
        QCOMPARE(Pairs(file.track(0)), pairs);
        // Pairing again starts afresh: a pair made by hand is undone.
        file.track(0)[0].linkWith(file.track(0)[file.track(0).size() - 1]);
        QCOMPARE(file.pairNoteEvents(), notes);
        QCOMPARE(Pairs(file.track(0)), pairs);
    }

    void pairsSurviveSortingAndUnlinkOnDestruction() {
        MidiFile file;
        file.appendNoteOnEvent(0, 100, 0, 60, 50);
        file.appendNoteOffEvent(0, 200, 0, 60);
        file.appendNoteOnEvent(0, 0, 0, 62, 50);
        file.appendNoteOffEvent(0, 50, 0, 62);
        QCOMPARE(file.pairNoteEvents(), 2);
        // The pair added second has the lower ticks, so all four events change places. The links
        // have to follow the moved events, or they would point at the wrong notes.
        file.sortTracks();
        const MidiTrackEvents& track = file.track(0);
        QCOMPARE(Pairs(track), QStringLiteral("0-1 2-3"));
        QCOMPARE(track[0].pairedDuration(), 50);
        QCOMPARE(track[2].pairedDuration(), 100);

        // Points into the track, so nothing may be added, removed or sorted while it is in use.
        MidiTimedEvent* start = &file.track(0)[2];
        {
            MidiTimedEvent other(0, Bytes("ff2f00"));
            // Linking with another event first undoes the old pair on both sides, which is why the
            // former partner at index 3 is unpaired.
            start->linkWith(other);
            QVERIFY(!file.track(0)[3].isPaired());
        }
        // `other` is gone by now. Its destructor has to clear the link, or `start` would hold a
        // dangling pointer.
        QVERIFY(!start->isPaired());
        // A copy is never paired; the original keeps its pair.
        file.pairNoteEvents();
        const MidiTimedEvent copy = file.track(0)[0];
        QVERIFY(!copy.isPaired());
        QVERIFY(file.track(0)[0].isPaired());
    }

    void convertsDeltaAndAbsoluteTicks() {
        MidiLogCapture log;
        MidiFile file;
        // The steps from 200 to INT_MIN and from INT_MIN to INT_MAX do not fit in an int, yet the
        // way to deltas and back has to return the same ticks.
        for (const int tick : {0, 100, 50, 200, INT_MIN, INT_MAX}) {
            file.appendNoteOnEvent(0, tick, 0, 60, 50);
        }
        file.toDeltaTimes();
        QVERIFY(!file.isAbsoluteTicks());
        QCOMPARE(file.event(0, 1).tick(), 100);
        // 50 - 100: a negative delta is logged but kept, which is what allows the way back.
        QCOMPARE(file.event(0, 2).tick(), -50);
        QCOMPARE(file.event(0, 3).tick(), 150);
        QVERIFY(log.lines().contains("ProjectError: negative delta tick value: -50"));
        QVERIFY(log.lines().contains("Timestamps must be sorted first (use MidiFile::sortTracks() before writing)."));
        file.toDeltaTimes();  // already deltas: no change
        // A second subtraction would have given 150 - (-50) = 200.
        QCOMPARE(file.event(0, 3).tick(), 150);
        file.toAbsoluteTimes();
        QVERIFY(file.isAbsoluteTicks());
        QCOMPARE(Describe(file.track(0)), "0:90 3c 32 | 100:90 3c 32 | 50:90 3c 32 | 200:90 3c 32 | "
                                          "-2147483648:90 3c 32 | 2147483647:90 3c 32");
    }

    void resetLeavesOneEmptyTrack() {
        MidiFile file;
        QCOMPARE(file.trackCount(), 1);
        QCOMPARE(file.resolution(), 120);
        QCOMPARE(file.appendTrack(), 1);
        file.appendNoteOnEvent(1, 0, 0, 60, 50);
        // Pairing and delta ticks are both set before the reset, so the checks below cover the
        // flags as well as the tracks.
        file.pairNoteEvents();
        file.toDeltaTimes();
        file.reset();
        QCOMPARE(file.trackCount(), 1);
        QVERIFY(file.track(0).empty());
        QVERIFY(file.isAbsoluteTicks());
        QVERIFY(!file.isPaired());
    }
};

QTEST_GUILESS_MAIN(TestMidiEvents)
#include "test_midi_events.moc"
