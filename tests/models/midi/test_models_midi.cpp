// The models' MIDI functions: the import rows and tempo list the track view
// builds from a MidiProject, and the export of the open work through the
// works seam.

#include "Vynoa_lib/midi/MidiWorkSupport.h"

#include "midi/works/MidiImport.h"
#include "midi/works/MidiProject.h"
#include "models/midi/MidiImportRecords.h"
#include "models/midi/OpenWorkMidi.h"
#include "models/records/SimpleMidiTrack.h"
#include "models/works/WorkServices.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace vynoa;
using namespace vynoa::test;

namespace {

// "tick@bpm" words into marks.
QList<std::shared_ptr<Tempo>> Tempos(const QString& words) {
    QList<std::shared_ptr<Tempo>> tempos;
    // Empty parts are skipped, so an empty string gives an empty list instead of one malformed
    // word. Marks keep the order in which they are written; nothing is sorted here.
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char('@'));
        tempos.append(std::make_shared<Tempo>(parts[0].toInt(), parts[1].toFloat()));
    }
    return tempos;
}

// A pattern with `notes` notes.
std::shared_ptr<SingPattern> PatternOf(int notes) {
    // max() gives a pattern without notes a span of 480 ticks rather than zero. Three notes give
    // 1440 ticks, filled end to end by notes at 0, 480 and 960.
    auto pattern = std::make_shared<SingPattern>(0, 480 * std::max(1, notes));
    for (int i = 0; i < notes; ++i) {
        pattern->AddNote(std::make_shared<Note>(480 * i, 480, 60));
    }
    return pattern;
}

}  // namespace

class TestModelsMidi : public QObject {
    Q_OBJECT

    // The open work the code under test sees.
    std::optional<WorkServices::Scoped> services_;

private slots:
    // Qt Test runs this after each test function and each data row, so an open work never carries
    // over into the next one. Resetting an empty optional does nothing.
    void cleanup() { services_.reset(); }

    // Each row takes the name of the MIDI track that made its pattern, so a
    // named conductor track (a name without a pattern) shifts nothing.
    void tracksTakeTheirMidiTrackNames_data() {
        QTest::addColumn<QList<QString>>("trackNames");
        QTest::addColumn<QList<QString>>("patternTrackNames");
        QTest::addColumn<QList<int>>("noteCounts");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("names of their own") << QList<QString>{"主唱", "和声"} << QList<QString>{"主唱", "和声"}
                                            << QList<int>{3, 12} << QStringList{"主唱 3", "和声 12"};
        QTest::newRow("an empty name") << QList<QString>{"和声"} << QList<QString>{"", "和声"} << QList<int>{1, 2}
                                       << QStringList{"未命名 1", "和声 2"};
        // Three track names stand against two patterns. Taking names from trackNames by index
        // would make the first row "指挥 5"; patternTrackNames has no entry for the conductor, so
        // the first row is "主唱 5".
        QTest::newRow("a named conductor track")
            << QList<QString>{"指挥", "主唱", "和声"} << QList<QString>{"主唱", "和声"} << QList<int>{5, 6}
            << QStringList{"主唱 5", "和声 6"};
        // The second pattern has no entry at its index in the name list and gets the same
        // placeholder name as an empty name does.
        QTest::newRow("fewer names than patterns")
            << QList<QString>{"主唱"} << QList<QString>{"主唱"} << QList<int>{3, 12}
            << QStringList{"主唱 3", "未命名 12"};
        QTest::newRow("no patterns") << QList<QString>{"指挥"} << QList<QString>{} << QList<int>{} << QStringList{};
    }

    void tracksTakeTheirMidiTrackNames() {
        QFETCH(QList<QString>, trackNames);
        QFETCH(QList<QString>, patternTrackNames);
        QFETCH(QList<int>, noteCounts);
        QFETCH(QStringList, rows);

        MidiProject project;
        project.trackNames = trackNames;
        project.patternTrackNames = patternTrackNames;
        for (int count : noteCounts) {
            project.patterns.append(PatternOf(count));
        }
        QStringList made;
        for (const auto& track : MidiImportTracks(project)) {
            QVERIFY(track->IsSelected());
            // Name and count go into one string, so a single list comparison checks names, counts
            // and row order together.
            made << track->GetName() + QLatin1Char(' ') + track->GetNoteCount();
        }
        QCOMPARE(made, rows);
    }

    void temposOpenAtTickZeroAndStayInRange_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<float>("firstBpm");
        QTest::addColumn<QString>("tempos");

        QTest::newRow("the file opens at tick 0") << "0@100 960@90" << 120.0f << "0@100 960@90";
        // With no mark at tick 0, the tempo passed in is put there as an extra mark, and the
        // file's own mark keeps its place.
        QTest::newRow("a later first mark keeps the old opening tempo") << "960@90" << 132.5f << "0@132.5 960@90";
        QTest::newRow("marks of several tracks are sorted, file order kept at one tick")
            << "960@90 0@100 480@110 0@140" << 120.0f << "0@100 0@140 480@110 960@90";
        // 20 is raised to 30 and 500 lowered to 400. Neither mark stands at tick 0, so the old
        // tempo is added in front as well.
        QTest::newRow("each BPM clamped") << "480@20 960@500" << 120.0f << "0@120 480@30 960@400";
        // The old tempo is added only in front of other marks: an empty list stays empty.
        QTest::newRow("no marks") << "" << 120.0f << "";
    }

    void temposOpenAtTickZeroAndStayInRange() {
        QFETCH(QString, file);
        QFETCH(float, firstBpm);
        QFETCH(QString, tempos);

        MidiProject project;
        project.tempos = Tempos(file);
        const QList<std::shared_ptr<Tempo>> made = MidiImportTempos(project, firstBpm);
        QCOMPARE(DescribeTempos(made), tempos);
        for (const auto& mark : made) {
            // Shared pointers compare by identity, so this shows that the result holds new objects
            // and that clamping did not alter the project's own marks.
            QVERIFY(!project.tempos.contains(mark));
        }
        // front() and back() below need at least one mark.
        if (made.isEmpty()) {
            return;
        }
        // One clear and one bulk add replace the work's list; the first mark
        // at a tick wins.
        const auto work = MakeEmptyWork(firstBpm);
        // Gives ClearTempos() something to remove. A mark left at 3840 would answer the lookup at
        // tick 5000 with 77 BPM.
        work->AddTempo(3840, 77.0f);
        work->ClearTempos();
        work->AddTempos(made);
        QCOMPARE(work->GetTempo(0)->GetTick(), 0);
        QCOMPARE(work->GetTempo(0)->GetBpm(), made.front()->GetBpm());
        // The rows place no mark beyond tick 960, so tick 5000 falls under the last one.
        QCOMPARE(work->GetTempoAtTick(5000)->GetBpm(), made.back()->GetBpm());
    }

    void exportsTheOpenWork() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("歌.mid"));

        services_.emplace(WorkServices::WithOpenWork(nullptr));
        QVERIFY(!HasExportableNotes());
        QVERIFY(!ExportMidiFile(path));
        QVERIFY(!QFileInfo::exists(path));

        const auto work = MakeEmptyWork(120.0f);
        const auto track = AddSingTrack(*work, QStringLiteral("人声"));
        AddPattern(*track, QStringLiteral("主歌"), 0, 1920, QString());
        services_.emplace(WorkServices::WithOpenWork(work));
        // A pattern without notes does not count as something to export, even in an open work.
        QVERIFY(!HasExportableNotes());
        AddPattern(*track, QStringLiteral("副歌"), 1920, 1920, QStringLiteral("0+480:60:你/ni"));
        QVERIFY(HasExportableNotes());
        QVERIFY(ExportMidiFile(path));
        const auto project = ImportMidiFile(path, 0);
        QVERIFY(project);
        // The empty pattern leaves no track in the file, and the track written is named after its
        // pattern, not after the singing track that holds it.
        QCOMPARE(project->trackNames, QList<QString>{QStringLiteral("副歌")});
        // Position, length and pitch survive the round trip. The lyric comes back as the
        // pronunciation "ni", not as the character that was entered.
        QCOMPARE(DescribeNotes(*project->patterns.value(0)), QStringLiteral("0+480:60:ni/ni"));

        // Into a folder that is not there yet (the desktop folder offered
        // first, on an account without one): it is made.
        const QString deeper = dir.filePath(QStringLiteral("Desktop/歌.mid"));
        QVERIFY(ExportMidiFile(deeper));
        QVERIFY(ImportMidiFile(deeper, 0));
    }
};

QTEST_GUILESS_MAIN(TestModelsMidi)
#include "test_models_midi.moc"
