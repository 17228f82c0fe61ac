// MIDI export: which tracks, patterns and notes are written and how, one
// small work byte for byte, a failed write that keeps the earlier file, and
// the round trip through the import.

#include "MidiTestSupport.h"
#include "MidiWorkSupport.h"

#include "midi/MidiFile.h"
#include "midi/works/MidiExport.h"
#include "midi/works/MidiImport.h"
#include "support/FuzzCorpus.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace vynoa;
using namespace vynoa::test;

using WorkBuilder = std::function<void(Work&)>;
// Lets the test table hold the builder functions as a column.
Q_DECLARE_METATYPE(WorkBuilder)

namespace {

// What a track says, event by event: "name X", "program 0", "tempo@tick bpm",
// "lyric@tick X", "on@tick key/velocity", "off@tick key"; ends of track left out.
QString Summary(const MidiTrackEvents& track) {
    QStringList out;
    for (const MidiTimedEvent& e : track) {
        const QString text = QString::fromStdString(e.metaText());
        if (e.isTrackNameMeta()) {
            out << QStringLiteral("name ") + text;
        } else if (e.isLyricMeta()) {
            out << QStringLiteral("lyric@%1 %2").arg(e.tick()).arg(text);
        } else if (e.isTempoChange()) {
            // Rounded because the file stores whole microseconds: 172 BPM comes back as about
            // 172.0001.
            out << QStringLiteral("tempo@%1 %2").arg(e.tick()).arg(std::lround(e.tempoBpm()));
        } else if ((e.statusByte() & 0xF0) == 0xC0) {
            // The low nibble is the channel, so the mask finds a program change on whichever
            // channel it was written.
            out << QStringLiteral("program %1").arg(e.dataByte1());
        } else if (e.isNoteStart()) {
            out << QStringLiteral("on@%1 %2/%3").arg(e.tick()).arg(e.keyNumber()).arg(e.dataByte2());
        } else if (e.isNoteEnd()) {
            out << QStringLiteral("off@%1 %2").arg(e.tick()).arg(e.keyNumber());
        } else if (!e.isTrackEnd()) {
            // An event of no expected kind is printed as raw bytes, so a stray one breaks the
            // comparison instead of going unnoticed.
            out << QStringLiteral("other ") + Hex(e.bytes());
        }
    }
    return out.join(QStringLiteral(", "));
}

// One entry per track, empty for a track with nothing but its end. The rows below expect such a
// track first and the exported patterns after it.
QStringList Summaries(const MidiFile& file) {
    QStringList out;
    for (int t = 0; t < file.trackCount(); ++t) {
        out << Summary(file.track(t));
    }
    return out;
}

// A note of key 60 at 0 for 480 ticks, sung "la".
const QString kOneNote = QStringLiteral("0+480:60:啦/la");

// The track of a one-pattern export whose pattern is `name` with one note
// and the tempo list "tempo@0 120". At one tick the meta events keep the
// order they were added in (name, lyrics, tempos), before the program change.
QString OnePatternTrack(const QString& name) {
    // The lyric is the pronunciation of kOneNote, "la", and the note ends at 0 + 480.
    return QStringLiteral("name %1, lyric@0 la, tempo@0 120, program 0, on@0 60/50, off@480 60").arg(name);
}

}  // namespace

// Most tests follow one path: build a small work, export it into a temporary folder, then read the
// file back as MIDI events or through the import.
class TestMidiExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // If a check in initTestCase fails, Qt Test runs none of the tests, so they can rely on
        // the folder and the dictionary.
        QVERIFY(dir_.isValid());
        QVERIFY(LoadPinyinDictionary());
    }

    // Rows: how the work is built (at 120 BPM) and what each track of the
    // file says.
    void writesChosenTracksAndNotes_data() {
        QTest::addColumn<WorkBuilder>("build");
        QTest::addColumn<QStringList>("tracks");

        // The two patterns have different names, so the name event in the expected track tells
        // which singing track was chosen.
        QTest::newRow("no solo: a muted singing track is left out") << WorkBuilder([](Work& work) {
            AddPattern(*AddSingTrack(work, "静音"), "A", 0, 1920, kOneNote);
            work.GetTrack(0)->SetMute(true);
            AddPattern(*AddSingTrack(work, "人声"), "B", 0, 1920, kOneNote);
        }) << QStringList{"", OnePatternTrack("B")};
        // One solo changes the choice: the soloed track is written despite its mute, and the other
        // is dropped without being muted.
        QTest::newRow("a soloed singing track alone, muted or not") << WorkBuilder([](Work& work) {
            AddPattern(*AddSingTrack(work, "独奏"), "A", 0, 1920, kOneNote);
            work.GetTrack(0)->SetMute(true);
            work.GetTrack(0)->SetSolo(true);
            AddPattern(*AddSingTrack(work, "人声"), "B", 0, 1920, kOneNote);
        }) << QStringList{"", OnePatternTrack("A")};
        // If the solo of the audio track counted, B would be left out as not soloed and the file
        // would hold no notes.
        QTest::newRow("audio tracks are never exported, their solo not looked at") << WorkBuilder([](Work& work) {
            work.AddTrack(std::make_shared<AudioTrack>());
            work.GetTrack(0)->SetSolo(true);
            AddPattern(*AddSingTrack(work, "人声"), "B", 0, 1920, kOneNote);
        }) << QStringList{"", OnePatternTrack("B")};
        QTest::newRow("muted and empty patterns and notes outside the window are left out")
            << WorkBuilder([](Work& work) {
                   const auto track = AddSingTrack(work, "人声");
                   AddPattern(*track, "M", 0, 1920, kOneNote)->SetMute(true);
                   AddPattern(*track, "E", 1920, 1920, QString());
                   const auto window = AddPattern(*track, "W", 3840, 1920,
                                                  "0+480:59:啦/la 480+480:60:啦/la 960+480:62:啦/la 1200+480:64:啦/la");
                   // The window runs from 480 to 480 + 960 = 1440. The first note ends where it
                   // opens and is left out; the last starts inside at 1200 but ends at 1680, and
                   // is dropped whole, not shortened.
                   window->SetPlayPos(480);
                   window->SetPlayDur(960);
               })
            << QStringList{"", "name W, tempo@0 120, program 0, lyric@480 la, on@480 60/50, lyric@960 la, "
                               "off@960 60, on@960 62/50, off@1440 62"};
        // The pattern starts at tick 19200, yet the note is written at 0: the position of the
        // pattern in the work is not added to its ticks.
        QTest::newRow("notes keep their pattern's time") << WorkBuilder([](Work& work) {
            AddPattern(*AddSingTrack(work, "人声"), "A", 10 * 1920, 1920, kOneNote);
        }) << QStringList{"", OnePatternTrack("A")};
        // Each pattern becomes a MIDI track of its own, but the tempos go with the first one of a
        // singing track: A and C carry them, B does not.
        QTest::newRow("each exported track carries the tempos once") << WorkBuilder([](Work& work) {
            const auto first = AddSingTrack(work, "一");
            AddPattern(*first, "A", 0, 1920, kOneNote);
            AddPattern(*first, "B", 1920, 1920, kOneNote);
            AddPattern(*AddSingTrack(work, "二"), "C", 0, 1920, kOneNote);
        }) << QStringList{"", OnePatternTrack("A"), "name B, lyric@0 la, program 0, on@0 60/50, off@480 60",
                          OnePatternTrack("C")};
        // The second note has no pronunciation, so its lyric 好 is written. The unnamed pattern is
        // exported under the name 未命名.
        QTest::newRow("the pronunciation is sung, else the lyric") << WorkBuilder([](Work& work) {
            AddPattern(*AddSingTrack(work, "人声"), QString(), 0, 1920, "0+480:60:你/ni 480+480:62:好/");
        }) << QStringList{"", "name 未命名, lyric@0 ni, tempo@0 120, program 0, on@0 60/50, lyric@480 好, "
                              "off@480 60, on@480 62/50, off@960 62"};
    }

    void writesChosenTracksAndNotes() {
        QFETCH(WorkBuilder, build);
        QFETCH(QStringList, tracks);

        // The tempo has to stay at 120, since the expected tracks contain "tempo@0 120".
        const auto work = MakeEmptyWork(120.0f);
        build(*work);
        const QString path = dir_.filePath(QStringLiteral("导出.mid"));
        QVERIFY(ExportMidiFile(*work, path));
        MidiFile file;
        // Read back as plain MIDI events and not through the import, so an error of the import
        // cannot hide one of the export.
        QVERIFY(Read(file, ToStd(ReadAll(path))));
        QCOMPARE(file.resolution(), 480);
        QCOMPARE(Summaries(file), tracks);
    }

    void tellsWhetherThereAreNotesToExport() {
        const auto work = MakeEmptyWork(120.0f);
        QVERIFY(!HasExportableNotes(*work));
        const auto track = AddSingTrack(*work, "人声");
        const auto pattern = AddPattern(*track, "A", 0, 1920, QString());
        // A pattern without notes is not enough.
        QVERIFY(!HasExportableNotes(*work));
        pattern->AddNote(std::make_shared<Note>(0, 480, 60));
        QVERIFY(HasExportableNotes(*work));
        // Mute and solo are not looked at.
        track->SetMute(true);
        pattern->SetMute(true);
        // True here although an export would leave this muted track out, so a caller cannot take
        // the answer as a promise that notes will be written.
        QVERIFY(HasExportableNotes(*work));
    }

    // Two tempos, a pattern placed at bar 2, a note of key 60 at 480 for 240
    // ticks (0x90 60 50 ... 0x90 60 0), 120 BPM as 0x07 0xA1 0x20.
    void writesASmallWorkByteForByte() {
        const auto work = MakeEmptyWork(120.0f);
        // The second tempo is 60000000 / 90, rounded to 666667 microseconds, so the fixture covers
        // rounding too.
        work->AddTempo(1920, 90.0f);
        AddPattern(*AddSingTrack(*work, "人声"), "旋律", 1920, 1920, "480+240:60:你/ni");
        const QString path = dir_.filePath(QStringLiteral("small.mid"));
        QVERIFY(ExportMidiFile(*work, path));
        // The fixture is byte text and has to be converted first. Both sides are compared as
        // hexadecimal so that a mismatch can be read in the test output.
        QCOMPARE(Hex(ToStd(ReadAll(path))), Hex(FromByteText(QString::fromStdString(Fixture(QStringLiteral("export_small.txt"))))));
    }

    void failedWriteKeepsTheEarlierFile() {
        const auto work = MakeEmptyWork(120.0f);
        AddPattern(*AddSingTrack(*work, "人声"), "A", 0, 1920, kOneNote);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("song.mid"));
        QVERIFY(WriteAll(path, "old"));
        // Without write permission on the folder no new file can be created beside song.mid, while
        // the old file itself could still be opened for writing.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Root writes into a read-only folder: only then is this half moot.
        const bool enforced = !QFile(folder.filePath("probe")).open(QIODevice::WriteOnly);
        if (enforced) {
            QVERIFY(!ExportMidiFile(*work, path));
            QCOMPARE(ReadAll(path), QByteArray("old"));
        }
        // The permission has to come back before the next half writes into the folder, and before
        // QTemporaryDir can remove its contents.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The probe exists only if the folder could be written to after all. It has to go, or the
        // list of files at the end would not match.
        QFile::remove(folder.filePath("probe"));

        // No temporary name fits beside a name of the longest length.
        const QString longest = folder.filePath(QString(255 - 4, 'a') + ".mid");
        // 251 letters and ".mid" make 255 characters. This name can still be created, but one with
        // anything added to it cannot.
        QVERIFY(WriteAll(longest, "old"));
        QVERIFY(!ExportMidiFile(*work, longest));
        QCOMPARE(ReadAll(longest), QByteArray("old"));
        // The parent folder does not exist, and the export is expected to fail instead of creating
        // it.
        QVERIFY(!ExportMidiFile(*work, folder.filePath(QStringLiteral("missing/song.mid"))));
        // Hidden files are listed too, so a temporary file left by a failed export would show up
        // even if its name starts with a dot.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QString(255 - 4, 'a') + ".mid", "song.mid"}));
    }

    // import(export(work)): every exported pattern comes back with its notes
    // (their pronunciations as lyrics) and every tempo mark once per exported
    // track. The file is kept as tests/data/midi/round_trip.mid.
    void roundTrip() {
        const auto work = MakeEmptyWork(120.0f);
        // 60000000 / 90.5 is no whole number, so this mark comes back slightly changed and needs
        // the tolerance used below.
        work->AddTempo(1920, 90.5f);
        work->AddTempo(5760, 172.0f);
        const auto first = AddSingTrack(*work, "主唱");
        // The second note starts at the tick where the first ends, and a gap from 1440 to 1920
        // precedes the last, so both joined and separate notes are covered.
        AddPattern(*first, "第一段", 0, 3840, "0+480:60:你/ni 480+240:62:好/hao 720+720:64:世/shi 1920+960:67:界/jie");
        AddPattern(*first, "第二段", 3840, 1920, "240+240:55:啦/la 480+480:57:-/- 1440+480:59:啊/a");
        const auto second = AddSingTrack(*work, "和声");
        AddPattern(*second, "和声", 960, 2880, "0+960:48:我/wo 960+960:50:们/men");
        // A track without patterns must add neither a pattern nor another copy of the tempos, or
        // the counts below would be off.
        AddSingTrack(*work, "空轨");

        const QString path = dir_.filePath(QStringLiteral("round_trip.mid"));
        QVERIFY(ExportMidiFile(*work, path));
        const QByteArray written = ReadAll(path);
        // Comes before the comparison, which leaves the test on a mismatch, so the new bytes are
        // handed over in that case too.
        CopyToCorpus("VYNOA_MIDI_CORPUS", written);
        // Fails on any change of the written bytes, even one that the import would read the same
        // way. An intended change of the format needs a new fixture.
        QCOMPARE(written, ReadAll(FixturePath(QStringLiteral("round_trip.mid"))));

        const auto project = ImportMidiFile(path, 0);
        QVERIFY(project);
        // Patterns are matched by position below, so the import has to return them in the order of
        // this list.
        const QList<std::shared_ptr<SingPattern>> exported = work->GetAllSingPatterns();
        QCOMPARE(project->patterns.size(), exported.size());
        QCOMPARE(project->trackNames.size(), exported.size());
        for (int i = 0; i < exported.size(); ++i) {
            const SingPattern& before = *exported[i];
            const SingPattern& after = *project->patterns[i];
            QCOMPARE(project->trackNames[i], before.GetName());
            // Checked before the loop so that GetNote(n) stays within the notes of both patterns.
            QCOMPARE(after.GetNoteCount(), before.GetNoteCount());
            for (int n = 0; n < before.GetNoteCount(); ++n) {
                const Note& b = *before.GetNote(n);
                const Note& a = *after.GetNote(n);
                QCOMPARE(a.GetStart(), b.GetStart());
                QCOMPARE(a.GetWidth(), b.GetWidth());
                QCOMPARE(a.GetKey(), b.GetKey());
                QCOMPARE(a.GetLyric(), b.GetPronouncing());
            }
        }
        // The tempo list once per exported track, each within the rounding
        // of whole microseconds.
        QCOMPARE(project->tempos.size(), 2 * work->GetTempoCount());
        for (int i = 0; i < project->tempos.size(); ++i) {
            const auto& mark = project->tempos[i];
            // The list repeats per track, so marks 3 to 5 are compared with tempos 0 to 2 again.
            const auto& original = work->GetTempo(i % work->GetTempoCount());
            QCOMPARE(mark->GetTick(), original->GetTick());
            // Rounding shifts the BPM by about 0.0001 at 172, where a microsecond weighs most
            // among these tempos, so 0.001 leaves room without hiding a wrong value.
            QVERIFY2(std::fabs(mark->GetBpm() - original->GetBpm()) < 1e-3f, qPrintable(QString::number(mark->GetBpm())));
        }
    }

private:
    // Shared by the tests, which therefore use different file names. The folder is removed with
    // its contents when the test object is destroyed.
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestMidiExport)
#include "test_midi_export.moc"
