// Legacy ".vynp" projects: generated files in every record shape convert as
// documented, and damaged, hostile or out-of-range files are refused with
// the line of their stage and give no work.

#include "LegacyFileWriter.h"
#include "NrbfWriter.h"
#include "Vynoa_lib/project/ProjectFixtures.h"

#include "util/pinyin/pinyin_util.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"
#include "works/project/legacy/LegacyModelMapper.h"
#include "works/project/legacy/LegacyProjectImporter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace vynoa;
using namespace vynoa::legacy;
using test::LegacyNote;
using test::LegacyShape;
using test::LegacySingingTrack;
using test::NrbfType;
using test::NrbfWriter;
namespace Nrbf = test::Nrbf;
using test::Prim;
namespace N = legacy::LegacyNames;

namespace {

// The debug lines a refused import prints, one per stage. Tests hand them to QTest::ignoreMessage,
// which also fails a test when the announced line does not appear, so these texts check the stage
// at which an import stopped and must match the importer's output exactly.
constexpr char kReadVersion[] = "Failed to read version";
constexpr char kParseContent[] = "Failed to parse content";
constexpr char kLoadFile[] = "Failed to load file";

// One row per record shape, named "<shape>" or "<prefix> / <shape>".
void ShapeRows(const VNAppModel& model, const QString& prefix = QString()) {
    // The calling _data slot must have added a single QByteArray column beforehand. A test with
    // further columns cannot use this helper and has to add its rows itself, as
    // convertsPitchLine_data does.
    for (const LegacyShape shape : test::AllLegacyShapes()) {
        const QString shape_name = QString::fromLatin1(test::LegacyShapeName(shape));
        const QString name = prefix.isEmpty() ? shape_name : prefix + QStringLiteral(" / ") + shape_name;
        QTest::newRow(qPrintable(name)) << test::WriteLegacyFile(model, shape);
    }
}

std::shared_ptr<SingTrack> SingTrackAt(const Work& work, int index) {
    return std::dynamic_pointer_cast<SingTrack>(work.GetTrack(index));
}

std::shared_ptr<SingPattern> OnlyPattern(const std::shared_ptr<SingTrack>& track) {
    // A missing track, a failed cast in SingTrackAt and a wrong pattern count all end as null
    // here, so callers can chain the two helpers and check the result once.
    if (!track || track->GetPatternCount() != 1) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<SingPattern>(track->GetPattern(0));
}

QStringList Lyrics(const SingPattern& pattern) {
    QStringList out;
    for (const auto& note : pattern.GetNotes()) {
        out << note->GetLyric();
    }
    return out;
}

QStringList Readings(const SingPattern& pattern) {
    QStringList out;
    for (const auto& note : pattern.GetNotes()) {
        out << note->GetPronouncing();
    }
    return out;
}

std::shared_ptr<VNSingingTrack> TrackEnding(int end) {
    // The only note starts at tick 0, so its width is also its end. An end of 0 gives a note
    // without width, which leaves the pattern length to whatever earlier tracks have set.
    return LegacySingingTrack(QStringLiteral("t"), {LegacyNote(0, end, 60, QStringLiteral("啦"))});
}

VNAppModel WithPitchLine(QList<VNBeat> beats, const QList<VNPitchPoint>& points) {
    VNAppModel model = test::SmallLegacyModel();
    model.beat_list = std::move(beats);
    // One note of 1440 ticks fixes the pattern length, and with it the curve size of 1441 values
    // that convertsPitchLine expects. The points are positions in the legacy song, still including
    // the first bar.
    auto track = LegacySingingTrack(QStringLiteral("p"), {LegacyNote(0, 1440, 60, QStringLiteral("啊"))});
    track->has_pitch_line = true;
    track->pitch_line = points;
    model.track_list = {track};
    return model;
}

// How a hand-written model stream holds its track list.
enum class TrackListForm {
    kInline,       // as the root's member value, in an untyped root
    kByReference,  // referenced from a typed root and written after it (id 100)
};

// A model stream written by hand: a VNAppModel whose tempo list is one mark,
// beat list null, and track list the object `tracks` writes (its first
// record, with id 100 when by reference). Ids from 100 on are free for the
// caller.
QByteArray ModelFile(const std::function<void(NrbfWriter&)>& tracks, TrackListForm form = TrackListForm::kInline) {
    NrbfWriter w;
    w.Header(1);
    w.Library(2, "Legacy");
    // An untyped root declares only member names, so what each value is must be learned from the
    // record that follows. The typed root also announces the member types. Using both forms takes
    // the reader through two ways of finding the same three members.
    if (form == TrackListForm::kInline) {
        w.ClassWithoutTypes(1, N::kAppModel, {N::kTempoList, N::kBeatList, N::kTrackList}, 2);
    } else {
        w.ClassWithTypes(1, N::kAppModel,
                         {{N::kTempoList, NrbfType::ObjectArray()},
                          {N::kBeatList, NrbfType::ObjectArray()},
                          {N::kTrackList, NrbfType::Object()}},
                         2);
    }
    // Ids 1 to 4 are taken by the root, the library, the tempo list and its mark. The refusal rows
    // rely on 4 being the tempo mark when they need an object of a wrong class.
    w.ArraySingleObject(3, 1);
    w.ClassWithTypes(4, N::kTempo,
                     {{N::kTempoPos, NrbfType::Primitive(Prim::kInt32)}, {N::kTempoValue, NrbfType::Primitive(Prim::kInt32)}},
                     2);
    // Position 0 and 12000, which is hundredths of a beat per minute and so means 120 BPM. The
    // null after them fills the beat list, which is the root's second member.
    w.Int32(0);
    w.Int32(12000);
    w.Null();
    // The reference completes the root's third member, so whatever `tracks` writes next stands on
    // its own after the root. Without the reference, the first record from `tracks` itself becomes
    // that member.
    if (form == TrackListForm::kByReference) {
        w.Reference(100);
    }
    tracks(w);
    w.MessageEnd();
    // The magic and version streams come first, so a file built here gets past the version stage
    // and is judged by its model stream.
    return test::LegacyFileHead() + w.Bytes();
}

// A singing track class record (with types) whose note list member is written
// by `notes` and whose other members are plain values.
void SingingTrackRecord(NrbfWriter& w, qint32 id, const std::function<void(NrbfWriter&)>& notes) {
    // Library 2 must already be declared, as ModelFile does. No pitch line member is listed;
    // readsSharedObjectsWithinBounds imports a track of this form, so its absence alone is no
    // reason for refusal.
    w.ClassWithTypes(id, N::kSingingTrack,
                     {{N::kTrackName, NrbfType::String()},
                      {N::kTrackVolume, NrbfType::Primitive(Prim::kDouble)},
                      {N::kTrackPan, NrbfType::Primitive(Prim::kDouble)},
                      {N::kTrackMute, NrbfType::Primitive(Prim::kBoolean)},
                      {N::kTrackSolo, NrbfType::Primitive(Prim::kBoolean)},
                      {N::kTrackNotes, NrbfType::Object()}},
                     2);
    // The values have to follow the member order declared above: name, volume, pan, mute, solo,
    // notes. Primitives of a typed class are written bare, without a record tag, so a wrong order
    // or width would misalign everything after it.
    w.Null();
    w.Double(0.5);
    w.Double(0.0);
    w.Bool(false);
    w.Bool(false);
    // Called last because the note list is the last declared member; the callback must write
    // exactly one value in that place, inline or as a reference.
    notes(w);
}

// A note list of `count` notes (plain array `id`, notes from id + 1 on).
void NoteArray(NrbfWriter& w, qint32 id, int count) {
    w.ArraySingleObject(id, count);
    for (int i = 0; i < count; ++i) {
        // Only the first note spells out the class; later ones point back to its id for names and
        // types. The full record must therefore come first.
        if (i == 0) {
            w.ClassWithTypes(id + 1, N::kNote,
                             {{N::kNoteStart, NrbfType::Primitive(Prim::kInt32)},
                              {N::kNoteWidth, NrbfType::Primitive(Prim::kInt32)},
                              {N::kNoteKey, NrbfType::Primitive(Prim::kInt32)},
                              {N::kNoteLyric, NrbfType::String()},
                              {N::kNoteSkip, NrbfType::Primitive(Prim::kInt32)}},
                             2);
        } else {
            w.ClassWithId(id + 1 + i, id + 1);
        }
        // Start, width, key, lyric and skip, in the declared order. The notes lie end to end, 480
        // ticks each, with a null lyric and the skip mark off.
        w.Int32(i * 480);
        w.Int32(480);
        w.Int32(72);
        w.Null();
        w.Int32(0);
    }
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Conversion tests build a model, write it in every legacy shape and expect the same
// work from each. Refusal tests expect a null result together with the log line of the failing
// stage. The directory, manager and counter are shared by all tests, so files left by one stay
// visible to later ones.
class TestLegacyImport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    ProjectFileManager manager_;
    // Raised before each use so that every opened file has its own name and no row reads what an
    // earlier row wrote.
    int file_counter_ = 0;

    // Writes the bytes as a ".vynp" file (and into the fuzzing corpus when
    // asked for) and opens it the way the works centre does. The caller's
    // error is left as it was.
    std::shared_ptr<Work> Open(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("legacy%1.vynp").arg(++file_counter_));
        if (!test::WriteBytes(path, bytes)) {
            qWarning("cannot write %s", qPrintable(path));
            return nullptr;
        }
        // The preset code is a sentinel: the legacy path reports failure through its null result
        // and the log, and must not touch this object. Any other code afterwards counts as a
        // failed open, even if a work was returned.
        WorksParseError error(WorksParseError::kVersion);
        auto work = manager_.LoadProjectFile(path, &error);
        if (error.GetCode() != WorksParseError::kVersion) {
            qWarning("the legacy import changed the caller's error");
            return nullptr;
        }
        return work;
    }

    std::shared_ptr<Work> OpenValid(const QByteArray& bytes) {
        // The expectation has to be registered before the import runs, and it makes the success
        // line mandatory. A work returned without that line would fail the test.
        QTest::ignoreMessage(QtDebugMsg, "Successfully load file");
        return Open(bytes);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Readings such as "ni" and "hang" are looked up in this dictionary, so the lyric tests
        // depend on it being loaded before they start.
        QVERIFY(LoadPinyinDictionary());
    }

    // Tempos (the first one moved to tick 0, each clamped into 30..400 BPM),
    // time signatures, the fixed key, master volume and loop, and the track
    // settings; tracks that are null or not singing tracks are skipped.
    void convertsSongAndTracks_data() {
        QTest::addColumn<QByteArray>("file");
        VNAppModel model;
        // Stored values are BPM times 100. They give 120, 90.5, 10 and 500, of which the last two
        // are clamped to 30 and 400; the mark at tick 960 becomes the one at tick 0.
        model.tempo_list = {{960, 12000}, {1920, 9050}, {3840, 1000}, {5760, 50000}};
        // Listed out of order on purpose: the work must hold bar 0 before bar 4.
        model.beat_list = {{4, 6, 8}, {0, 3, 4}};
        auto track = LegacySingingTrack(QStringLiteral("主唱"), {LegacyNote(0, 480, 72, QStringLiteral("你"))});
        track->volume = 0.3;
        track->pan = 0.75;
        track->mute = true;
        track->solo = true;
        // Nulls and a plain VNITrack surround the singing track, so it must end up at index 0 of
        // the work although it was third in the file.
        model.track_list = {nullptr, std::make_shared<VNITrack>(), track, nullptr};
        ShapeRows(model);
    }

    void convertsSongAndTracks() {
        QFETCH(QByteArray, file);
        const auto work = OpenValid(file);
        QVERIFY(work);

        QCOMPARE(work->GetTempoCount(), 4);
        const QList<QPair<int, float>> tempos{{0, 120.0f}, {1920, 90.5f}, {3840, 30.0f}, {5760, 400.0f}};
        for (int i = 0; i < tempos.size(); ++i) {
            QCOMPARE(work->GetTempo(i)->GetTick(), tempos[i].first);
            QCOMPARE(work->GetTempo(i)->GetBpm(), tempos[i].second);
        }
        QCOMPARE(work->GetBeatCount(), 2);
        QCOMPARE(work->GetBeat(0)->GetBar(), 0);
        QCOMPARE(work->GetBeat(0)->GetNumerator(), 3);
        QCOMPARE(work->GetBeat(1)->GetBar(), 4);
        QCOMPARE(work->GetBeat(1)->GetDenominator(), 8);
        QCOMPARE(work->GetToneCount(), 1);
        QCOMPARE(work->GetTone(0)->GetBar(), 0);
        QCOMPARE(work->GetTone(0)->GetKey(), QStringLiteral("C大调"));
        QCOMPARE(work->GetMaster().GetVolume(), 1.0f);
        QCOMPARE(work->GetLoopStart(), 0);
        // 7680 ticks are four bars of 4/4 at 1920 ticks each. This song opens in 3/4, so the loop
        // end does not follow its time signature.
        QCOMPARE(work->GetLoopEnd(), 7680);
        // The pattern's 480 ticks plus a tail of another 480, the same tail that makes up the
        // whole length of a work without tracks.
        QCOMPARE(work->GetDuration(), 480 + 480);
        // A new, unsaved work.
        QVERIFY(work->GetProjectFilePath().isEmpty());
        QVERIFY(work->GetVersion().isNull());

        QCOMPARE(work->GetTrackCount(), 1);
        const auto sing = SingTrackAt(*work, 0);
        QVERIFY(sing);
        QCOMPARE(sing->GetAiSingerId(), QStringLiteral("f532206c-47de-4103-9017-cbb91b3f9366"));
        QCOMPARE(sing->GetName(), QStringLiteral("主唱"));
        QCOMPARE(sing->GetVolume(), 0.3f);
        QCOMPARE(sing->GetPan(), 0.75f);
        QVERIFY(sing->IsMute());
        QVERIFY(sing->IsSolo());
        // Only the form of the colour is checked, because the value depends on how many imports
        // have already drawn from the palette.
        QVERIFY(QRegularExpression(QStringLiteral("^#[0-9a-fA-F]{6}$")).match(sing->GetColor()).hasMatch());
        const auto pattern = OnlyPattern(sing);
        QVERIFY(pattern);
        QCOMPARE(pattern->GetRealPos(), 0);
        QCOMPARE(pattern->GetRealDur(), 480);
        QCOMPARE(pattern->GetPlayDur(), 480);
        QCOMPARE(pattern->GetSingerId(), sing->GetAiSingerId());
        // Curves hold a value for both end ticks, 0 and 480, hence one more than the pattern's
        // length.
        QCOMPARE(pattern->GetCurves()->Size(), 481);
    }

    // Keys drop an octave; lyrics keep only Han characters ("啦" when none
    // is left, "-" as it is); readings come from the pattern's lyrics read
    // together when they give one per note, else from each lyric alone.
    // Skipped notes are left out but the last note of the list still sets
    // the pattern's length, which later tracks inherit.
    void convertsNotesAndLyrics_data() {
        QTest::addColumn<QByteArray>("file");
        VNAppModel model = test::SmallLegacyModel();
        // The first track ends in a skipped note at 1440 with a width of 960, which sets the
        // length of 2400. The two later tracks end at 1440 and 960 on their own, so both show
        // whether that length is carried on.
        model.track_list = {
            LegacySingingTrack(QStringLiteral("a"), {LegacyNote(0, 480, 72, QStringLiteral("你abc")),
                                                     LegacyNote(480, 240, 74, QStringLiteral("abc")),
                                                     LegacyNote(720, 240, 74, QStringLiteral("-")),
                                                     LegacyNote(960, 480, 60, QString()),
                                                     LegacyNote(1440, 960, 61, QStringLiteral("好"), 1)}),
            // Two readings for one note: each lyric read alone.
            LegacySingingTrack(QStringLiteral("b"), {LegacyNote(0, 480, 60, QStringLiteral("你 好")),
                                                     LegacyNote(480, 480, 60, QStringLiteral("-")),
                                                     LegacyNote(960, 480, 60, QStringLiteral("行"))}),
            // Readings in context: 银行 is yin hang, 行 alone xing.
            LegacySingingTrack(QStringLiteral("c"), {LegacyNote(0, 480, 60, QStringLiteral("银")),
                                                     LegacyNote(480, 480, 60, QStringLiteral("行"))}),
        };
        ShapeRows(model);
    }

    void convertsNotesAndLyrics() {
        QFETCH(QByteArray, file);
        const auto work = OpenValid(file);
        QVERIFY(work);
        QCOMPARE(work->GetTrackCount(), 3);

        const auto a = OnlyPattern(SingTrackAt(*work, 0));
        QVERIFY(a);
        QCOMPARE(a->GetNoteCount(), 4);
        // "你abc" loses its Latin letters, "abc" has nothing left and becomes "啦", as does the
        // missing lyric, and the fifth note is absent because it is skipped.
        QCOMPARE(Lyrics(*a), (QStringList{"你", "啦", "-", "啦"}));
        // One reading per note: the list's, also for "-" (no reading).
        QCOMPARE(Readings(*a), (QStringList{"ni", "la", "", "la"}));
        // An octave is 12 semitones: 72 becomes 60 and 74 becomes 62, while start and width stay
        // as they were.
        QCOMPARE(a->GetNote(0)->GetKey(), 60);
        QCOMPARE(a->GetNote(1)->GetKey(), 62);
        QCOMPARE(a->GetNote(1)->GetStart(), 480);
        QCOMPARE(a->GetNote(1)->GetWidth(), 240);
        QCOMPARE(a->GetRealDur(), 2400);  // the skipped last note's end
        for (const auto& note : a->GetNotes()) {
            QVERIFY(note->GetStatus() != Note::kUnchecked);
        }

        const auto b = OnlyPattern(SingTrackAt(*work, 1));
        QVERIFY(b);
        // The space in "你 好" is dropped like any other character that is not Han, which leaves two
        // characters on one note.
        QCOMPARE(Lyrics(*b), (QStringList{"你好", "-", "行"}));
        // Read one by one, the two-character lyric keeps only its first reading and "-" reads as
        // itself, unlike the empty reading it gets in the first track. 行 has no neighbour to lean
        // on and gives "xing".
        QCOMPARE(Readings(*b), (QStringList{"ni", "-", "xing"}));
        QCOMPARE(b->GetRealDur(), 2400);  // carried over from the first track

        const auto c = OnlyPattern(SingTrackAt(*work, 2));
        QVERIFY(c);
        QCOMPARE(Readings(*c), (QStringList{"yin", "hang"}));
        QCOMPARE(work->GetDuration(), 2400 + 480);
    }

    // Pattern length: the end of each track's last listed note (not its
    // latest), never shorter than an earlier track's.
    void patternLengthsRunAcrossTracks_data() {
        QTest::addColumn<QByteArray>("file");
        VNAppModel model = test::SmallLegacyModel();
        // The first track's notes end at 960, 2400 and 720. The last one listed wins, so the
        // expected length is 720 although a note lies beyond it.
        model.track_list = {
            LegacySingingTrack(QStringLiteral("a"), {LegacyNote(0, 960, 60, QStringLiteral("一")),
                                                     LegacyNote(1920, 480, 60, QStringLiteral("二")),
                                                     LegacyNote(480, 240, 60, QStringLiteral("三"))}),
            TrackEnding(3840),
            LegacySingingTrack(QStringLiteral("empty"), {}),
            TrackEnding(1920),
        };
        ShapeRows(model);
    }

    void patternLengthsRunAcrossTracks() {
        QFETCH(QByteArray, file);
        const auto work = OpenValid(file);
        QVERIFY(work);
        QCOMPARE(work->GetTrackCount(), 4);
        // 720 from the first track, 3840 from the second. The empty track has no end of its own
        // and inherits 3840, and the fourth would end at 1920 but may not fall below that.
        const QList<int> lengths{720, 3840, 3840, 3840};
        for (int i = 0; i < lengths.size(); ++i) {
            const auto pattern = OnlyPattern(SingTrackAt(*work, i));
            QVERIFY(pattern);
            QCOMPARE(pattern->GetRealDur(), lengths[i]);
        }
        // An empty singing track is still converted, with a pattern and no notes, unlike the null
        // and unknown tracks that are left out.
        QCOMPARE(OnlyPattern(SingTrackAt(*work, 2))->GetNoteCount(), 0);
        QCOMPARE(work->GetDuration(), 3840 + 480);
    }

    // Without a singing track the work is empty and 480 ticks long; without
    // time signatures it is in 4/4.
    void importsFilesWithoutSingingTracks_data() {
        QTest::addColumn<QByteArray>("file");
        VNAppModel model = test::SmallLegacyModel();
        model.beat_list.clear();
        // The list is not empty, only free of singing tracks, so its entries must be passed over
        // without the import failing.
        model.track_list = {nullptr, std::make_shared<VNITrack>()};
        ShapeRows(model);
    }

    void importsFilesWithoutSingingTracks() {
        QFETCH(QByteArray, file);
        const auto work = OpenValid(file);
        QVERIFY(work);
        QCOMPARE(work->GetTrackCount(), 0);
        QCOMPARE(work->GetDuration(), 480);
        QCOMPARE(work->GetBeatCount(), 1);
        QCOMPARE(work->GetBeat(0)->GetNumerator(), 4);
        QCOMPARE(work->GetBeat(0)->GetDenominator(), 4);
    }

    // The pitch line moves back by the first bar's length B: points at or
    // before B are dropped; values are v / 100 - 11, negative ones end a run;
    // a point past the pattern still bounds the interpolation before it.
    void convertsPitchLine_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bar");
        const struct {
            const char* name;
            QList<VNBeat> beats;
            int bar;
        } signatures[] = {
            {"4/4", {{0, 4, 4}}, 1920},
            {"3/4", {{0, 3, 4}, {2, 4, 4}}, 1440},
            {"6/8", {{0, 6, 8}}, 1440},
            {"no time signature", {}, 1920},
        };
        // The bar lengths are numerator times 1920 divided by denominator: 6/8 gives 6 * 240 =
        // 1440. The 3/4 row also changes to 4/4 at bar 2, which must not affect the shift, since
        // only the first bar counts.
        for (const auto& signature : signatures) {
            const int b = signature.bar;
            // After the shift the points lie at -100, 0, 480, 960, 1200, 1400 and 1640, and the
            // first two are dropped. The others become 60, 62, -1, 59 and 69; 1000 / 100 - 11 = -1
            // is the value that ends the run. The last point lies 200 ticks past the pattern's end
            // at 1440. Because positions are relative to the bar, every signature must produce the
            // same curve.
            const VNAppModel model = WithPitchLine(signature.beats, {{b - 100, 7100},
                                                                     {b, 7100},
                                                                     {b + 480, 7100},
                                                                     {b + 960, 7300},
                                                                     {b + 1200, 1000},
                                                                     {b + 1400, 7000},
                                                                     {b + 1640, 8000}});
            for (const LegacyShape shape : test::AllLegacyShapes()) {
                QTest::addRow("%s / %s", signature.name, test::LegacyShapeName(shape))
                    << test::WriteLegacyFile(model, shape) << b;
            }
        }
    }

    void convertsPitchLine() {
        QFETCH(QByteArray, file);
        const auto work = OpenValid(file);
        QVERIFY(work);
        const auto pattern = OnlyPattern(SingTrackAt(*work, 0));
        QVERIFY(pattern);
        const QList<float> pitch = pattern->GetCurve(kCurvePitch);
        QCOMPARE(pitch.size(), 1441);
        // -1 marks ticks without a pitch. The curve stays there until the first kept point, at
        // 480.
        QCOMPARE(pitch[0], -1.0f);
        QCOMPARE(pitch[479], -1.0f);
        QCOMPARE(pitch[480], 60.0f);
        // Halfway between 60 at tick 480 and 62 at tick 960.
        QCOMPARE(pitch[720], 61.0f);
        QCOMPARE(pitch[960], 62.0f);
        QCOMPARE(pitch[1100], -1.0f);  // toward an end-of-run point
        QCOMPARE(pitch[1200], -1.0f);
        QCOMPARE(pitch[1300], -1.0f);
        // A new run starts exactly at its first point; the ticks between the end of the last run
        // and this one stay at -1.
        QCOMPARE(pitch[1400], 59.0f);
        // Tick 1440 is 40 ticks into the 240 from 59 to 69, so about 60.67. If the point beyond
        // the pattern were discarded too early, there would be nothing to interpolate towards.
        QVERIFY(std::fabs(pitch[1440] - (59.0f + 10.0f * 40.0f / 240.0f)) < 1e-4f);
        // Power and volume are not edited.
        QCOMPARE(pattern->GetCurve(kCurvePower).count(-1.0f), qsizetype(1441));
    }

    // An imported work saves as a current project that loads again, and the
    // import from memory gives the same work as from the file.
    void savesAndLoadsAgain_data() {
        QTest::addColumn<QByteArray>("file");
        VNAppModel model = WithPitchLine({{0, 4, 4}}, {{2000, 7100}, {2400, 7500}});
        // 5 BPM and 999.99 BPM, outside the range on both sides, so the saved project has to
        // contain the clamped 30 and 400 and load with them.
        model.tempo_list = {{480, 500}, {960, 99999}};
        ShapeRows(model);
    }

    void savesAndLoadsAgain() {
        QFETCH(QByteArray, file);
        const auto work = OpenValid(file);
        QVERIFY(work);
        // The import from memory prints its own success line, so it needs a second expectation
        // besides the one in OpenValid.
        QTest::ignoreMessage(QtDebugMsg, "Successfully load file");
        const auto from_memory = manager_.LoadLegacyProjectData(file);
        QVERIFY(from_memory);
        // Each import takes the palette's next colour; all else is the same.
        SingTrackAt(*from_memory, 0)->SetColor(SingTrackAt(*work, 0)->GetColor());
        // Comparing the serialized projects covers the whole saved content at once, which is why
        // the one expected difference, the colour, is evened out first.
        QCOMPARE(manager_.SerializeProject(from_memory, "x.vynp3"), manager_.SerializeProject(work, "x.vynp3"));

        const QString path = dir_.filePath(QStringLiteral("saved.vynp3"));
        QVERIFY(manager_.SaveProjectFile(work, path));
        // Starts at -1 so that the 0 checked below must have been set by the loader. For a current
        // project the error object is used, unlike for a legacy one.
        WorksParseError error(-1);
        const auto loaded = manager_.LoadProjectFile(path, &error);
        QCOMPARE(error.GetCode(), 0);
        QVERIFY(loaded);
        QCOMPARE(loaded->GetTempo(0)->GetBpm(), 30.0f);
        QCOMPARE(loaded->GetTempo(1)->GetBpm(), 400.0f);
        const auto pattern = OnlyPattern(SingTrackAt(*loaded, 0));
        QVERIFY(pattern);
        QCOMPARE(pattern->GetCurve(kCurvePitch), OnlyPattern(SingTrackAt(*work, 0))->GetCurve(0));
    }

    // An object met twice is read twice (a track listed twice gives two
    // tracks), but not without bound.
    void readsSharedObjectsWithinBounds() {
        // Both references come before the record they name, so the track must be found after the
        // stream has been read on, and then be converted once per reference.
        const QByteArray twice = ModelFile([](NrbfWriter& w) {
            w.ArraySingleObject(100, 2);
            w.Reference(200);
            w.Reference(200);
            SingingTrackRecord(w, 200, [](NrbfWriter& n) { NoteArray(n, 300, 2); });
        });
        const auto work = OpenValid(twice);
        QVERIFY(work);
        QCOMPARE(work->GetTrackCount(), 2);
        QCOMPARE(OnlyPattern(SingTrackAt(*work, 1))->GetNoteCount(), 2);

        // A short file that unfolds to 1000 tracks of 100 notes, 100,000 notes in all. Each track
        // is valid by itself; it is the total that must lead to refusal.
        const QByteArray many = ModelFile([](NrbfWriter& w) {
            w.ArraySingleObject(100, 1000);
            for (int i = 0; i < 1000; ++i) {
                w.Reference(2000);
            }
            SingingTrackRecord(w, 2000, [](NrbfWriter& n) { NoteArray(n, 3000, 100); });
        });
        QTest::ignoreMessage(QtDebugMsg, kParseContent);
        QVERIFY(!Open(many));
    }

    void refusesFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("line");

        // Values a work cannot hold, in every record shape.
        const auto refused = [](const char* name, const std::function<void(VNAppModel&)>& damage) {
            VNAppModel model = test::SmallLegacyModel();
            damage(model);
            for (const LegacyShape shape : test::AllLegacyShapes()) {
                QTest::addRow("%s / %s", name, test::LegacyShapeName(shape))
                    << test::WriteLegacyFile(model, shape) << QString::fromLatin1(kParseContent);
            }
        };
        // The cast is unchecked and relies on the small model's first track being a singing track;
        // the note rows also need it to have at least one note.
        const auto first_track = [](VNAppModel& m) { return std::static_pointer_cast<VNSingingTrack>(m.track_list[0]); };
        constexpr int kMaxTick = WorkLimits::kMaxTick;
        refused("no tempo", [](VNAppModel& m) { m.tempo_list.clear(); });
        refused("tempo 0", [](VNAppModel& m) { m.tempo_list[0].tempo = 0; });
        refused("negative tempo", [](VNAppModel& m) { m.tempo_list.append({960, -12000}); });
        refused("tempo at -1", [](VNAppModel& m) { m.tempo_list[0].pos = -1; });
        refused("tempo past the last tick", [](VNAppModel& m) { m.tempo_list.append({kMaxTick + 1, 12000}); });
        // The small model already has a tempo mark, so adding kMaxTempoMarks more goes over the
        // limit. The positions differ, so the marks cannot merge.
        refused("too many tempo marks", [](VNAppModel& m) {
            for (int i = 1; i <= WorkLimits::kMaxTempoMarks; ++i) {
                m.tempo_list.append({i * 10, 12000});
            }
        });
        refused("numerator 0", [](VNAppModel& m) { m.beat_list[0].numerator = 0; });
        refused("numerator 33", [](VNAppModel& m) { m.beat_list[0].numerator = 33; });
        refused("denominator 0", [](VNAppModel& m) { m.beat_list[0].denominator = 0; });
        refused("denominator 3", [](VNAppModel& m) { m.beat_list[0].denominator = 3; });
        refused("denominator 32", [](VNAppModel& m) { m.beat_list[0].denominator = 32; });
        refused("bar -1", [](VNAppModel& m) { m.beat_list.append({-1, 4, 4}); });
        refused("bar 10001", [](VNAppModel& m) { m.beat_list.append({10001, 4, 4}); });
        // Moves the only signature the song opens with. An empty list falls back to 4/4, but a
        // list that starts later is refused.
        refused("no time signature at bar 0", [](VNAppModel& m) { m.beat_list[0].bar_index = 1; });
        // Adds kMaxBar + 1 entries to the one already there, with no bar number above kMaxBar, so
        // it is the length of the list that is tested.
        refused("too many time signatures", [](VNAppModel& m) {
            for (int i = 0; i <= WorkLimits::kMaxBar; ++i) {
                m.beat_list.append({i, 3, 4});
            }
        });
        refused("note start -1", [&](VNAppModel& m) { first_track(m)->notes[0].start = -1; });
        refused("note width past the last tick", [&](VNAppModel& m) { first_track(m)->notes[0].width = kMaxTick + 1; });
        // Dropping an octave subtracts 12, which would overflow a 32-bit integer at its minimum.
        refused("key that cannot drop an octave", [&](VNAppModel& m) {
            first_track(m)->notes[0].key = std::numeric_limits<qint32>::min();
        });
        // Appended at the end because the last listed note sets the pattern length; here it ends
        // one tick past the limit.
        refused("pattern too long", [&](VNAppModel& m) {
            first_track(m)->notes.append(LegacyNote(0, WorkLimits::kMaxPatternTicks + 1, 60, "啦"));
        });
        refused("curves too long together", [](VNAppModel& m) {
            // Four patterns of kMaxPatternTicks + 1 curve ticks each.
            for (int i = 0; i < 3; ++i) {
                m.track_list.append(TrackEnding(0));
            }
            // Has to go first. The tracks after it inherit its length, so their short notes still
            // get curves of the full size and the sum passes the limit although no single pattern
            // does.
            m.track_list.prepend(TrackEnding(WorkLimits::kMaxPatternTicks));
        });
        refused("volume not a number", [&](VNAppModel& m) { first_track(m)->volume = std::nan(""); });
        refused("pan infinite", [&](VNAppModel& m) { first_track(m)->pan = std::numeric_limits<double>::infinity(); });
        // Finite as a double, but a work keeps volume as a float, where it would become infinity.
        refused("volume beyond a float", [&](VNAppModel& m) { first_track(m)->volume = 1e300; });
        refused("pitch points out of order", [&](VNAppModel& m) {
            first_track(m)->has_pitch_line = true;
            first_track(m)->pitch_line = {{2400, 7100}, {2000, 7100}};
        });
        // Two points on one tick would leave a span of zero to interpolate over, so positions must
        // rise strictly.
        refused("two pitch points at one position", [&](VNAppModel& m) {
            first_track(m)->has_pitch_line = true;
            first_track(m)->pitch_line = {{2400, 7100}, {2400, 7200}};
        });
        // Points before the end of the first bar are normally just dropped, but a negative
        // position is refused instead.
        refused("pitch point at -1", [&](VNAppModel& m) {
            first_track(m)->has_pitch_line = true;
            first_track(m)->pitch_line = {{-1, 7100}};
        });

        // The header streams.
        const QByteArray model_stream = test::WriteLegacyFile(test::SmallLegacyModel(), LegacyShape::kSerializer)
                                            .mid(test::LegacyFileHead().size());
        const auto row = [](const char* name, const QByteArray& bytes, const char* line) {
            QTest::newRow(name) << bytes << QString::fromLatin1(line);
        };
        // A damaged track list, inline and by reference.
        const auto track_rows = [](const char* name, const std::function<void(NrbfWriter&)>& tracks) {
            QTest::addRow("%s / inline", name) << ModelFile(tracks) << QString::fromLatin1(kParseContent);
            QTest::addRow("%s / by reference", name)
                << ModelFile(tracks, TrackListForm::kByReference) << QString::fromLatin1(kParseContent);
        };
        row("empty file", QByteArray(), kReadVersion);
        row("magic VYNQ", test::WriteLegacyFile(test::SmallLegacyModel(), LegacyShape::kSerializer, "VYNQ"),
            kReadVersion);
        row("magic in lower case", test::WriteLegacyFile(test::SmallLegacyModel(), LegacyShape::kInline, "vynp"),
            kReadVersion);
        // The model stream stands where the version is expected, so the failure belongs to the
        // version stage even though the model itself is intact.
        row("no version stream", test::NrbfStringStream("VYNP") + model_stream, kReadVersion);
        // Three well-formed streams, so their number is right, but the first has an object as its
        // root where the magic string is read.
        row("magic stream without a string", model_stream + model_stream + model_stream, kReadVersion);
        row("magic only", test::NrbfStringStream("VYNP"), kReadVersion);

        // The model stream: damaged records, a graph that is not the model.
        row("no model stream", test::LegacyFileHead(), kParseContent);
        // Only the final byte is missing. The reader must still refuse the stream instead of
        // accepting what it has read so far.
        row("model stream cut short", test::LegacyFileHead() + model_stream.chopped(1), kParseContent);
        {
            NrbfWriter w;
            w.Header(1);
            w.Byte(Nrbf::kMethodCall);
            row("method call", test::LegacyFileHead() + w.Bytes(), kParseContent);
        }
        // The string's text equals a class name, but the root is a string object and not an
        // instance of that class.
        row("root of another class", test::LegacyFileHead() + test::NrbfStringStream("VNAppModel"), kParseContent);
        track_rows("track list holds a string", [](NrbfWriter& w) {
            w.ArraySingleObject(100, 1);
            w.String(101, "track");
        });
        track_rows("track list is a string", [](NrbfWriter& w) { w.String(100, "tracks"); });
        // Inline only: this callback defines no object 100, so the by-reference form would fail on
        // the root's own reference and not on 999.
        row("reference to no object", ModelFile([](NrbfWriter& w) { w.Reference(999); }), kParseContent);
        track_rows("note list in a cycle", [](NrbfWriter& w) {
            w.ArraySingleObject(100, 1);
            // The track's note list points back to the track list that contains the track, so
            // following it without a check would never end.
            SingingTrackRecord(w, 101, [](NrbfWriter& n) { n.Reference(100); });
        });
        track_rows("note of the wrong class", [](NrbfWriter& w) {
            w.ArraySingleObject(100, 1);
            SingingTrackRecord(w, 101, [](NrbfWriter& n) {
                n.ArraySingleObject(102, 1);
                n.Reference(4);  // the tempo mark
            });
        });
        // Unlike a null track, which is skipped, a null note makes the file invalid.
        track_rows("null note", [](NrbfWriter& w) {
            w.ArraySingleObject(100, 1);
            SingingTrackRecord(w, 101, [](NrbfWriter& n) {
                n.ArraySingleObject(102, 1);
                n.Null();
            });
        });
        track_rows("member missing", [](NrbfWriter& w) {
            w.ArraySingleObject(100, 1);
            // The record is consistent, one name and one value, so the stream reads well and the
            // refusal must come from looking up the other members.
            w.ClassWithoutTypes(101, N::kSingingTrack, {N::kTrackName}, 2);
            w.Null();
        });
        track_rows("Int64 where Int32 is read", [](NrbfWriter& w) {
            w.ArraySingleObject(100, 1);
            SingingTrackRecord(w, 101, [](NrbfWriter& n) {
                n.ArraySingleObject(102, 1);
                n.ClassWithoutTypes(103, N::kNote, {N::kNoteStart, N::kNoteWidth, N::kNoteKey, N::kNoteLyric, N::kNoteSkip}, 2);
                // The start is 0, which would fit an Int32, so only its declared type is wrong. In
                // a class without types every primitive carries its own type byte, which makes
                // such a mismatch possible.
                n.Typed(Prim::kInt64);
                n.Int64(0);
                for (int i = 0; i < 2; ++i) {
                    n.Typed(Prim::kInt32);
                    n.Int32(480);
                }
                n.Null();
                n.Typed(Prim::kInt32);
                n.Int32(0);
            });
        });
        track_rows("list size beyond its items", [](NrbfWriter& w) {
            // The list claims three entries while its array has two. Null entries would be
            // acceptable in a track list, so the size is the only fault.
            w.SystemClassWithoutTypes(100, "System.Collections.Generic.List`1", {N::kListItems, N::kListSize});
            w.ArraySingleObject(101, 2);
            w.Nulls(2);
            w.Typed(Prim::kInt32);
            w.Int32(3);
        });
        track_rows("object array over 2^24 elements", [](NrbfWriter& w) {
            w.ArraySingleObject(100, (1 << 24) + 1);
            // The run of nulls is one tag and a four-byte count, so a few bytes describe more than
            // 16 million elements and the file itself stays tiny.
            w.Nulls((1 << 24) + 1);
        });
    }

    void refusesFiles() {
        QFETCH(QByteArray, file);
        QFETCH(QString, line);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        QVERIFY(!Open(file));
    }

    // Every prefix of a valid file is refused, with the line of the stream it
    // ends in.
    void refusesEveryPrefix_data() {
        QTest::addColumn<QByteArray>("file");
        ShapeRows(test::SmallLegacyModel());
    }

    void refusesEveryPrefix() {
        QFETCH(QByteArray, file);
        const qsizetype head = test::LegacyFileHead().size();
        for (qsizetype n = 0; n < file.size(); ++n) {
            // At n equal to the head's length both header streams are complete and the model
            // stream is empty, so the expected line changes exactly there.
            QTest::ignoreMessage(QtDebugMsg, n < head ? kReadVersion : kParseContent);
            QVERIFY2(!manager_.LoadLegacyProjectData(file.left(n)), qPrintable(QString::number(n)));
        }
        QTest::ignoreMessage(QtDebugMsg, "Successfully load file");
        // The complete file must load, or the refusals above could have some cause other than the
        // cut.
        QVERIFY(manager_.LoadLegacyProjectData(file));
    }

    // Only a regular file of at most 64 MiB is read; anything else is refused
    // at once (a FIFO without a writer would block an ordinary open).
    void refusesWhatIsNoLegacyFile() {
        const QString fifo = dir_.filePath(QStringLiteral("fifo.vynp"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString big = dir_.filePath(QStringLiteral("big.vynp"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Starts with a valid project, so that after resizing the size is the only reason to
            // refuse the file.
            QVERIFY(file.write(test::WriteLegacyFile(test::SmallLegacyModel(), LegacyShape::kSerializer)) > 0);
            QVERIFY(file.resize(LegacyProjectImporter::kMaxFileBytes + 1));  // sparse: no real 64 MiB written
        }
        // A FIFO, a file one byte too long, a directory, a missing path and a device that never
        // reaches its end. They share one log line, as all are refused before any content is
        // parsed.
        const QStringList paths{fifo, big, dir_.path(), dir_.filePath(QStringLiteral("missing.vynp")),
                                QStringLiteral("/dev/zero")};
        for (const QString& path : paths) {
            QTest::ignoreMessage(QtDebugMsg, kLoadFile);
            QVERIFY2(!manager_.LoadLegacyProjectFile(path), qPrintable(path));
        }
        QByteArray too_large = test::WriteLegacyFile(test::SmallLegacyModel(), LegacyShape::kSerializer);
        // Data passed in memory has the same limit as a file, and the load stage's line shows that
        // the size is judged before the streams are.
        too_large.resize(LegacyProjectImporter::kMaxFileBytes + 1);
        QTest::ignoreMessage(QtDebugMsg, kLoadFile);
        QVERIFY(!manager_.LoadLegacyProjectData(too_large));
    }
};

// The GUI-less main lets the test run without a display. The moc include below is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLegacyImport)
#include "test_legacy_import.moc"
