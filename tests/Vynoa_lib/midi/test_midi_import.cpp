// MIDI import: rescaling, the monophonic line built from overlapping notes,
// lyrics, tempo marks and track names, frame-timed files, and the files
// refused because a work's project file could not hold what they make.

#include "MidiTestSupport.h"
#include "MidiWorkSupport.h"

#include "midi/works/MidiImport.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/WorkLimits.h"
#include "works/project/ProjectFileManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace vynoa;
using namespace vynoa::test;

namespace {

std::shared_ptr<MidiProject> Import(const std::string& bytes, int tick = 0) {
    return ImportMidiData(ToQt(bytes), tick);
}

// One track: a note of `ticks` ticks at tick `start` (both at `division`).
std::string OneNote(int division, qint64 start, qint64 ticks) {
    // The numbers after `v` are delta times, so the second one is the note's length, not its end.
    // The note ends with a 90 message of velocity 0, and key 3c is 60 in the expected lines.
    return MidiOf(division, {QStringLiteral("v%1 90 3c 64 v%2 90 3c 00 v0 ff 2f 00").arg(start).arg(ticks)});
}

// `count` tempo events of 120 BPM at tick 0, then one note.
std::string ManyTempos(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        body += FromByteText(QStringLiteral("v0 ff 51 03 t120"));
    }
    body += FromByteText(QStringLiteral("v0 90 3c 64 v480 90 3c 00 v0 ff 2f 00"));
    return HeaderChunk(0, 1, 480) + TrackChunk(body);
}

// Rows of which note a note end ends: the earliest sounding one of its
// channel and key; at one tick, a note end of a key sounding since before
// ends that note wherever it stands among the tick's events.
void AddPairingRows() {
    QTest::newRow("repeated notes, note end first")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v0 90 3c 64 v480 80 3c 40 v0 ff 05 03 \"好\" v0 90 3c 64 "
                             "v480 80 3c 40 v0 ff 2f 00"}))
        << QStringList{"0+480:60:你/ni 480+480:60:好/hao"};
    // At tick 480 the new start comes before the end of the old note. The end still belongs to the
    // note from tick 0, so the new one runs on to 960; ending the newest instead would leave it
    // with no length.
    QTest::newRow("repeated notes, note start first")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v0 90 3c 64 v480 ff 05 03 \"好\" v0 90 3c 64 "
                             "v0 80 3c 40 v480 80 3c 40 v0 ff 2f 00"}))
        << QStringList{"0+480:60:你/ni 480+480:60:好/hao"};
    QTest::newRow("repeated notes, note start first, velocity 0 ends")
        << ToQt(MidiOf(480, {"v0 90 3c 64 v480 90 3c 64 v0 90 3c 00 v480 90 3c 64 v0 90 3c 00 "
                             "v480 90 3c 00 v0 ff 2f 00"}))
        << QStringList{"0+480:60:啦/la 480+480:60:啦/la 960+480:60:啦/la"};
    // The end at 480 belongs to the note from tick 0 and the one at 720 to the note from 240. The
    // line cuts the first at 240, and the second lasts 720 - 240 = 480 as a continuation, since
    // the first was still sounding when it began.
    QTest::newRow("overlapping notes of one key: the first started ends first")
        << ToQt(MidiOf(480, {"v0 90 3c 64 v240 90 3c 64 v240 80 3c 40 v240 80 3c 40 v0 ff 2f 00"}))
        << QStringList{"0+240:60:啦/la 240+480:60:-/-"};
    QTest::newRow("a note end of another channel leaves the note sounding")
        << ToQt(MidiOf(480, {"v0 90 3c 64 v240 81 3c 40 v240 80 3c 40 v0 ff 2f 00"}))
        << QStringList{"0+480:60:啦/la"};
    // Nothing of this key sounded before tick 0, so the end there closes the note begun at the
    // same tick. That note leaves no entry, and the next one, at the same tick, is a syllable of
    // its own.
    QTest::newRow("a note of no length at a tick with nothing sounding before")
        << ToQt(MidiOf(480, {"v0 90 3c 64 v0 80 3c 40 v0 90 3e 64 v480 80 3e 40 v0 ff 2f 00"}))
        << QStringList{"0+480:62:啦/la"};
}

// Rows of lyrics kept in a track of their own, as notation programs write
// them: they go to the notes that start at their ticks; a track with lyrics
// of its own keeps them, and with two lyric-only tracks nothing is guessed.
void AddLyricTrackRows() {
    const QString notes = QStringLiteral("v0 90 3c 64 v480 80 3c 40 v0 90 3e 64 v480 80 3e 40 v0 90 40 64 "
                                         "v480 80 40 40 v0 ff 2f 00");
    QTest::newRow("lyrics at the notes' ticks")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v480 ff 05 03 \"好\" v480 ff 05 03 \"我\" v0 ff 2f 00",
                             notes}))
        << QStringList{"0+480:60:你/ni 480+480:62:好/hao 960+480:64:我/wo"};
    QTest::newRow("a note without a lyric at its tick keeps the default")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v960 ff 05 03 \"我\" v0 ff 2f 00", notes}))
        << QStringList{"0+480:60:你/ni 480+480:62:啦/la 960+480:64:我/wo"};
    QTest::newRow("a lyric between notes is not used")
        << ToQt(MidiOf(480, {"v240 ff 05 03 \"你\" v0 ff 2f 00", notes}))
        << QStringList{"0+480:60:啦/la 480+480:62:啦/la 960+480:64:啦/la"};
    // At 96 ticks per quarter both the second lyric and the second note stand at tick 96, which
    // becomes 96 * 480 / 96 = 480. The lyric track comes last here, so matching cannot depend on
    // the lyrics being read first.
    QTest::newRow("at another resolution, after the notes' track")
        << ToQt(MidiOf(96, {"v0 90 3c 64 v96 80 3c 40 v0 90 3e 64 v96 80 3e 40 v0 ff 2f 00",
                            "v0 ff 05 01 \"a\" v96 ff 05 01 \"b\" v0 ff 2f 00"}))
        << QStringList{"0+480:60:a/a 480+480:62:b/b"};
    QTest::newRow("every note track without lyrics takes them")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v480 ff 05 03 \"好\" v0 ff 2f 00",
                             "v0 90 3c 64 v480 80 3c 40 v0 ff 2f 00", "v480 90 3e 64 v480 80 3e 40 v0 ff 2f 00"}))
        << QStringList{"0+480:60:你/ni", "480+480:62:好/hao"};
    QTest::newRow("a note track with lyrics of its own keeps them")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v480 ff 05 03 \"好\" v0 ff 2f 00",
                             "v0 ff 05 01 \"x\" v0 90 3c 64 v480 80 3c 40 v0 90 3e 64 v480 80 3e 40 v0 ff 2f 00"}))
        << QStringList{"0+480:60:x/x 480+480:62:啦/la"};
    QTest::newRow("two lyric-only tracks: none is used")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v0 ff 2f 00", "v0 ff 05 03 \"好\" v0 ff 2f 00",
                             "v0 90 3c 64 v480 80 3c 40 v0 ff 2f 00"}))
        << QStringList{"0+480:60:啦/la"};
    // Without a lyric the kept note of a chord is a continuation, as the chord row of
    // buildsLines_data shows; a lyric at its tick makes it a syllable.
    QTest::newRow("the note kept of a chord takes the lyric")
        << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v0 ff 2f 00",
                             "v0 90 3c 64 v0 90 40 64 v480 80 3c 40 v0 80 40 40 v0 ff 2f 00"}))
        << QStringList{"0+480:64:你/ni"};
}

}  // namespace

// Qt Test calls initTestCase first, then the other slots in order, and runs a slot once for each
// row its `_data` partner adds. Rows that expect pinyin and slots that write files rely on what
// initTestCase has checked.
class TestMidiImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The expected lines name a pinyin for each syllable, such as 你/ni, which needs the
        // dictionary. If a check here fails, Qt Test skips the remaining test functions.
        QVERIFY(LoadPinyinDictionary());
    }

    // Each row: a file and the notes of every pattern it gives.
    void buildsLines_data() {
        QTest::addColumn<QByteArray>("file");
        // One string per pattern, with one entry per note in the form
        // start+length:key:lyric/pinyin. `啦/la` is the default syllable and `-/-` marks a
        // continuation.
        QTest::addColumn<QStringList>("patterns");

        QTest::newRow("96 tpq: tick 48 is tick 240")
            << ToQt(OneNote(96, 48, 48)) << QStringList{"240+240:60:啦/la"};
        // Tick 1 becomes 1 * 480 / 960 = 0 in whole numbers, and the end at 960 becomes 480. The
        // length is the difference of the two rescaled ticks, 480, where rescaling 959 by itself
        // would give 479.
        QTest::newRow("960 tpq: tick 1 is tick 0") << ToQt(OneNote(960, 1, 959)) << QStringList{"0+480:60:啦/la"};
        // The keys sound over 0-600, 480-1080 and 960-1440. Each start takes the line over while
        // the earlier key is still held, so the notes after the first are continuations.
        QTest::newRow("three legato notes, each cut at the next start")
            << ToQt(MidiOf(480, {"v0 90 3c 64 v480 90 3e 64 v120 80 3c 40 v360 90 40 64 v120 80 3e 40 v360 80 40 40 "
                                 "v0 ff 2f 00"}))
            << QStringList{"0+480:60:啦/la 480+480:62:-/- 960+480:64:-/-"};
        // The start at 480 comes before the end in the file, yet a note ending on that same tick
        // does not count as overlapping, so the second note is a new syllable.
        QTest::newRow("two touching notes are two syllables")
            << ToQt(MidiOf(480, {"v0 90 3c 64 v480 90 3e 64 v0 80 3c 40 v480 80 3e 40 v0 ff 2f 00"}))
            << QStringList{"0+480:60:啦/la 480+480:62:啦/la"};
        QTest::newRow("a chord keeps its later note only")
            << ToQt(MidiOf(480, {"v0 90 3c 64 v0 90 40 64 v480 80 3c 40 v0 80 40 40 v0 ff 2f 00"}))
            << QStringList{"0+480:64:-/-"};
        QTest::newRow("an unended last note is dropped")
            << ToQt(MidiOf(480, {"v0 90 3c 64 v480 80 3c 40 v0 90 3e 64 v480 ff 2f 00"}))
            << QStringList{"0+480:60:啦/la"};
        QTest::newRow("an unended note keeps sounding: the next start continues it")
            << ToQt(MidiOf(480, {"v0 90 3e 64 v480 90 3c 64 v480 80 3c 40 v0 ff 2f 00"}))
            << QStringList{"0+480:62:啦/la 480+480:60:-/-"};
        // Keys 48 and 60 start together and 60 is kept. Key 62 takes over at 240; its release at
        // 480 returns to 60, two semitones away, not to 48, and the release of 60 at 720 leaves 48
        // until 960.
        QTest::newRow("releasing the top of a held pair goes on with the nearest key")
            << ToQt(MidiOf(480, {"v0 90 30 64 v0 90 3c 64 v240 90 3e 64 v240 80 3e 40 v240 80 3c 40 "
                                 "v240 80 30 40 v0 ff 2f 00"}))
            << QStringList{"0+240:60:-/- 240+240:62:-/- 480+240:60:-/- 720+240:48:-/-"};
        QTest::newRow("lyrics fill the syllables in order, then the default")
            << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v0 90 3c 64 v480 80 3c 40 v0 ff 05 03 \"好\" "
                                 "v0 90 3e 64 v480 80 3e 40 v0 90 40 64 v480 80 40 40 v0 ff 2f 00"}))
            << QStringList{"0+480:60:你/ni 480+480:62:好/hao 960+480:64:啦/la"};
        // The first note takes 你, and the continuation at 240 uses up 好 without showing it, so the
        // syllable at 720 gets `x`. If continuations did not count, the syllable at 720 would get
        // 好 instead.
        QTest::newRow("a continuation leaves its lyric text unused")
            << ToQt(MidiOf(480, {"v0 ff 05 03 \"你\" v0 ff 05 03 \"好\" v0 ff 05 01 \"x\" v0 90 3c 64 "
                                 "v240 90 3e 64 v240 80 3c 40 v240 80 3e 40 v0 90 40 64 v480 80 40 40 v0 ff 2f 00"}))
            << QStringList{"0+240:60:你/ni 240+480:62:-/- 720+480:64:x/x"};
        QTest::newRow("channels feed one line; tracks give patterns in order")
            << ToQt(MidiOf(480, {"v0 ff 03 05 \"tempo\" v0 ff 2f 00",
                                 "v0 91 3c 64 v480 81 3c 40 v0 ff 2f 00",
                                 "v0 91 3c 64 v240 91 3c 00 v0 92 3e 64 v240 92 3e 00 v0 ff 2f 00"}))
            << QStringList{"0+480:60:啦/la", "0+240:60:啦/la 240+240:62:啦/la"};
        QTest::newRow("no notes in any track") << ToQt(MidiOf(480, {"v0 ff 03 01 \"a\" v0 ff 2f 00",
                                                                    "v0 ff 51 03 t100 v0 ff 2f 00"}))
                                               << QStringList{};
        AddPairingRows();
        AddLyricTrackRows();
    }

    void buildsLines() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, patterns);

        const auto project = ImportMidiData(file, 960);
        QVERIFY(project);
        // Placement at 960 must not leak into the notes: their ticks are counted from the
        // pattern's start, so the expected lines do not change with the tick given.
        QCOMPARE(DescribePatterns(*project), patterns);
        for (const auto& pattern : project->patterns) {
            QCOMPARE(pattern->GetRealPos(), 960);
            QCOMPARE(pattern->GetPlayPos(), 0);
            QCOMPARE(pattern->GetPlayDur(), pattern->GetRealDur());
            QVERIFY(pattern->GetRealDur() >= 480);
            QVERIFY(pattern->GetName().isEmpty() || pattern->GetName() == QStringLiteral("未命名"));
        }
    }

    void patternLengthIsTheLastEndAtLeast480() {
        auto project = Import(OneNote(480, 0, 120));
        QVERIFY(project);
        QCOMPARE(project->patterns.size(), 1);
        QCOMPARE(project->patterns[0]->GetRealDur(), 480);

        // The length is measured from the pattern's start and so includes the silence before the
        // note: 960 + 240 = 1200.
        project = Import(OneNote(480, 960, 240));
        QVERIFY(project);
        QCOMPARE(project->patterns[0]->GetRealDur(), 1200);
    }

    void keepsTempoMarksAndNamesInFileOrder() {
        const auto project = Import(MidiOf(480, {"v0 ff 03 06 \"指挥\" v0 ff 51 03 t120 v960 ff 51 03 t90 v0 ff 2f 00",
                                                 "v0 ff 03 03 \"abc\" v480 ff 51 03 t100 v0 90 3c 64 v480 90 3c 00 "
                                                 "v0 ff 03 01 \"d\" v0 ff 2f 00"}));
        QVERIFY(project);
        // The marks are listed track by track and not sorted by tick, which is why 480@100 from
        // the second track follows 960@90.
        QCOMPARE(DescribeTempos(project->tempos), QStringLiteral("0@120 960@90 480@100"));
        QCOMPARE(project->trackNames, (QList<QString>{"指挥", "abc", "d"}));
        QCOMPARE(project->patterns.size(), 1);
        // The pattern keeps the first name of the track that made it.
        QCOMPARE(project->patternTrackNames, QList<QString>{"abc"});
    }

    // Each pattern is paired with its own track's name, whatever tracks
    // without notes (a named conductor) or without a name come before.
    void patternsKeepTheNamesOfTheirTracks() {
        const auto project = Import(MidiOf(480, {"v0 ff 03 06 \"指挥\" v0 ff 51 03 t120 v0 ff 2f 00",
                                                 "v0 90 3c 64 v480 80 3c 40 v0 ff 2f 00",
                                                 "v0 ff 03 03 \"乙\" v0 90 3e 64 v480 80 3e 40 v0 ff 2f 00",
                                                 "v0 ff 03 03 \"丙\" v0 ff 2f 00"}));
        QVERIFY(project);
        QCOMPARE(project->patterns.size(), 2);
        // The unnamed track gets an empty string, which keeps this list in step with `patterns`; 丙
        // belongs to a track without notes and so is in trackNames alone.
        QCOMPARE(project->patternTrackNames, (QList<QString>{"", "乙"}));
        QCOMPARE(project->trackNames, (QList<QString>{"指挥", "乙", "丙"}));
    }

    // Ticks of a file at a fine resolution far into the song: x * 480 needs
    // more than 32 bits.
    void rescalesWithA64BitProduct() {
        const auto project = Import(OneNote(1000, 5'000'000, 1000));
        QVERIFY(project);
        // 5,000,000 * 480 is 2,400,000,000, above the signed 32-bit maximum of 2,147,483,647,
        // though the result after dividing by 1000 fits well.
        QCOMPARE(DescribePatterns(*project), QStringList{"2400000+480:60:啦/la"});
        QCOMPARE(project->patterns[0]->GetRealDur(), 2'400'480);
    }

    void refusesFilesWithoutResolution_data() {
        QTest::addColumn<int>("division");
        QTest::newRow("division 0") << 0;
        // The high byte E7 is -25 in two's complement, the frame rate; with 0 subframes the file
        // has 25 * 0 = 0 ticks a second, as useless for rescaling as division 0.
        QTest::newRow("25 frames of 0 subframes") << 0xE700;
    }

    void refusesFilesWithoutResolution() {
        QFETCH(int, division);
        QVERIFY(!Import(OneNote(division, 0, 100)));
    }

    // Frame time counts seconds: 480 ticks a second is a quarter note at 60
    // BPM, and the file's tempo events do not apply.
    void frameTimedFileRunsAt60Bpm() {
        auto project = ImportMidiFile(FixturePath(QStringLiteral("smpte.txt")), 0);
        QVERIFY(project);
        // The fixture's note lasts 1000 ticks at 1000 ticks a second, that is one second, or 480
        // ticks at 60 BPM.
        QCOMPARE(DescribePatterns(*project), QStringList{"0+480:60:啦/la"});
        QCOMPARE(DescribeTempos(project->tempos), QStringLiteral("0@60"));

        // 30 frames of 16 subframes: 480 ticks a second.
        project = Import(MidiOf(0xE210, {"v0 ff 51 03 t150 v480 ff 51 03 t90 v0 90 3c 64 v240 90 3c 00 v0 ff 2f 00"}));
        QVERIFY(project);
        QCOMPARE(DescribePatterns(*project), QStringList{"480+240:60:啦/la"});
        QCOMPARE(DescribeTempos(project->tempos), QStringLiteral("0@60"));
    }

    // Rows: a file, the tick it is placed at, and whether it is imported.
    void refusesWhatAProjectFileCannotHold_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("tick");
        QTest::addColumn<bool>("imported");

        const int max_tick = WorkLimits::kMaxTick;
        const int max_pattern = WorkLimits::kMaxPatternTicks;
        // The end may equal the limit: max_tick - 480 + 480 is the last tick itself, and the next
        // row is one beyond it.
        QTest::newRow("ends at the last tick") << ToQt(OneNote(480, 0, 480)) << max_tick - 480 << true;
        QTest::newRow("ends past the last tick") << ToQt(OneNote(480, 0, 480)) << max_tick - 479 << false;
        QTest::newRow("a note far past the last tick")
            << ToQt(OneNote(1, 600'000, 1)) << 0 << false;
        QTest::newRow("longest pattern") << ToQt(OneNote(480, 0, max_pattern)) << 0 << true;
        QTest::newRow("pattern one tick too long") << ToQt(OneNote(480, 0, max_pattern + 1)) << 0 << false;
        // One such track is accepted in the `longest pattern` row, so the refusal of four comes
        // from their sum and not from a single pattern.
        const QString longest = QStringLiteral("v0 90 3c 64 v%1 90 3c 00 v0 ff 2f 00").arg(max_pattern);
        QTest::newRow("patterns holding more curve ticks than a work")
            << ToQt(MidiOf(480, {longest, longest, longest, longest})) << 0 << false;
        QTest::newRow("most tempo marks") << ToQt(ManyTempos(WorkLimits::kMaxTempoMarks)) << 0 << true;
        QTest::newRow("one tempo mark too many")
            << ToQt(ManyTempos(WorkLimits::kMaxTempoMarks + 1)) << 0 << false;
        std::string late = ManyTempos(WorkLimits::kMaxTempoMarks);
        // Index 22 is the first byte of the track body, after 14 bytes of header chunk, 4 of
        // `MTrk` and 4 of length. The delta stays one byte long, so the chunk length still holds.
        // With the added opening mark the count is kMaxTempoMarks + 1.
        late[22] = 1;  // the first mark's delta: all of them at tick 1, and an opening mark to add
        QTest::newRow("most tempo marks, none at tick 0") << ToQt(late) << 0 << false;
        QTest::newRow("a tempo mark past the last tick")
            << ToQt(MidiOf(1, {"v600000 ff 51 03 t120 v0 ff 2f 00"})) << 0 << false;
        QTest::newRow("placed before the song") << ToQt(OneNote(480, 0, 480)) << -1 << false;
    }

    void refusesWhatAProjectFileCannotHold() {
        QFETCH(QByteArray, file);
        QFETCH(int, tick);
        QFETCH(bool, imported);
        QCOMPARE(static_cast<bool>(ImportMidiData(file, tick)), imported);
    }

    void refusesUnreadableFiles() {
        QVERIFY(!ImportMidiFile(dir_.filePath(QStringLiteral("missing.mid")), 0));
        QVERIFY(!ImportMidiFile(dir_.path(), 0));
        const QString garbage = dir_.filePath(QStringLiteral("乱码.mid"));
        QVERIFY(WriteAll(garbage, "MThd\x00\x00\x00\x06zz"));
        QVERIFY(!ImportMidiFile(garbage, 0));
        const QString broken = dir_.filePath(QStringLiteral("broken.mid"));
        // Thirty bytes are the 14 of the header, 8 of the chunk start and the first 8 of the body:
        // the file stops inside the note end, just before its velocity.
        QVERIFY(WriteAll(broken, ToQt(OneNote(480, 0, 480)).left(30)));
        QVERIFY(!ImportMidiFile(broken, 0));
    }

    // Tempos a project file cannot hold are clamped, so the imported work
    // saves and opens again.
    void clampedTemposSaveAndReopen() {
        const auto project = ImportMidiFile(FixturePath(QStringLiteral("tempo_range.txt")), 0);
        QVERIFY(project);
        QCOMPARE(DescribeTempos(project->tempos), QStringLiteral("0@30 1920@400"));

        const auto work = MakeEmptyWork(120.0f);
        // Drops whatever tempo the new work starts with, so the count of 2 below, and again after
        // reopening, covers the imported marks alone.
        work->ClearTempos();
        QCOMPARE(work->AddTempos(project->tempos), 2);
        const auto track = AddSingTrack(*work, QStringLiteral("人声"));
        track->AddPattern(project->patterns[0]);
        const QString path = dir_.filePath(QStringLiteral("clamped.vynp3"));
        const ProjectFileManager manager;
        QVERIFY(manager.SaveProjectFile(work, path));
        WorksParseError error;
        const auto reopened = manager.LoadCurrentProjectFile(path, &error);
        QVERIFY(reopened);
        QCOMPARE(reopened->GetTempoCount(), 2);
        QCOMPARE(reopened->GetTempo(0)->GetBpm(), 30.0f);
        QCOMPARE(reopened->GetTempo(1)->GetBpm(), 400.0f);
        QCOMPARE(reopened->GetTempo(1)->GetTick(), 1920);
    }

private:
    QTemporaryDir dir_;
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestMidiImport)
#include "test_midi_import.moc"
