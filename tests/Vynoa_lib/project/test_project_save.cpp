// Saving project files, round trips of a rich work, the curve point lists,
// the 3.0.0 upgrade and template audio tracks.

#include "ProjectFixtures.h"
#include "support/AudioFixtures.h"

#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace vynoa;

namespace {

// The cast is unchecked: GetTrack returns a plain track, and callers must pass the index of a
// track that holds patterns. That covers both singing and audio tracks, so the round trip can
// compare pattern counts for either kind through this one helper.
std::shared_ptr<PatternTrack> TrackAt(const std::shared_ptr<Work>& work, int index) {
    return std::static_pointer_cast<PatternTrack>(work->GetTrack(index));
}

// Casts twice without a check, so the indexes must name a singing pattern on a singing track.
// Audio clips are fetched with TrackAt and their own cast to AudioPattern.
std::shared_ptr<SingPattern> SingAt(const std::shared_ptr<Work>& work, int track, int pattern) {
    return std::static_pointer_cast<SingPattern>(TrackAt(work, track)->GetPattern(pattern));
}

// Reads saved bytes with protobuf's own parser instead of the project loader, so a test can check
// what is in the file even where the loader would convert or fill in a value. The result of the
// parse is not passed on; a caller notices bad bytes through the fields it compares.
proto::AppModel ParseModel(const QByteArray& bytes) {
    proto::AppModel model;
    model.ParseFromArray(bytes.constData(), int(bytes.size()));
    return model;
}

// A work of one tempo, one time signature and one singing pattern.
std::shared_ptr<Work> SmallWork(float bpm, int real_pos, int real_dur) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, bpm);
    work->AddBeat(0, 4, 4);
    auto track = std::make_shared<SingTrack>();
    // The length decides the curve size too: each curve has one value per tick including the last,
    // so real_dur 12 gives 13 values and 1920 gives 1921.
    track->AddPattern(std::make_shared<SingPattern>(real_pos, real_dur));
    work->AddTrack(track);
    return work;
}

// QCOMPARE returns from the function it stands in. A mismatch here therefore marks the test as
// failed and ends this helper, but the calling test goes on with its next line.
void CompareTrackBase(const Track& a, const Track& b) {
    QCOMPARE(a.GetType(), b.GetType());
    QCOMPARE(a.GetName(), b.GetName());
    QCOMPARE(a.GetColor(), b.GetColor());
    QCOMPARE(a.GetVolume(), b.GetVolume());
    QCOMPARE(a.GetPan(), b.GetPan());
    QCOMPARE(a.IsMute(), b.IsMute());
    QCOMPARE(a.IsSolo(), b.IsSolo());
}

// Covers the position, length and mute values that singing and audio patterns share; names, notes,
// curves and clip data are compared by the caller. As in CompareTrackBase, a mismatch ends only
// this helper.
void ComparePatternBase(const Pattern& a, const Pattern& b) {
    QCOMPARE(a.GetRealPos(), b.GetRealPos());
    QCOMPARE(a.GetRealDur(), b.GetRealDur());
    QCOMPARE(a.GetPlayPos(), b.GetPlayPos());
    QCOMPARE(a.GetPlayDur(), b.GetPlayDur());
    QCOMPARE(a.IsMute(), b.IsMute());
}

}  // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Most tests build a work, save it through the shared manager, and then
// look at the result in two ways: parsed by protobuf to check the stored fields, and loaded again
// to check the work. The migration and curve tests call the manager's steps directly on a work in
// memory.
class TestProjectSave : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run and is deleted with the test object. Files of earlier tests
    // are still there when later ones run, so each test uses its own file names.
    QTemporaryDir dir_;
    ProjectFileManager manager_;

    // Only builds the path and creates nothing, which is why tests can also use it to name files
    // and folders that must not exist.
    QString PathFor(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Runs before the other slots. If the folder could not be created, Qt Test skips the remaining
    // tests instead of letting each fail on its paths.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Compares the loaded work with the one in memory field by field, then saves the loaded work
    // again and compares bytes. The first part names the field that was lost; the second also
    // catches differences in fields that have no check of their own.
    void roundTripOfRichWork() {
        const QString clip = PathFor("伴奏.wav");
        // Four bytes are enough for the clip, since this test needs the file to exist but never
        // plays or measures it.
        QVERIFY(test::WriteBytes(clip, QByteArray("RIFF")));
        const auto work = test::MakeRichWork(clip);
        const QString path = PathFor("丰富.vynp3");
        QVERIFY(manager_.SaveProjectFile(work, path));
        const QByteArray first = test::ReadBytes(path);
        test::WriteBytes(PathFor("corpus-copy"), first);

        // Starts at -1 so that the code 0 checked below must have been set by the load and cannot
        // be a leftover initial value.
        WorksParseError error(-1);
        const auto loaded = manager_.LoadProjectFile(path, &error);
        QVERIFY(loaded);
        QCOMPARE(error.GetCode(), 0);

        QCOMPARE(loaded->GetDuration(), 30720);
        QCOMPARE(loaded->GetPianoCells(), 16);
        QCOMPARE(loaded->GetLoopStart(), 960);
        QCOMPARE(loaded->GetLoopEnd(), 3840);
        QVERIFY(loaded->IsLoop() && loaded->IsTriplets() && loaded->IsLastPlay() && !loaded->IsOpenAdsorb());
        QCOMPARE(loaded->GetMaster().GetVolume(), 0.8f);
        QCOMPARE(loaded->GetTempoCount(), 2);
        QCOMPARE(loaded->GetTempo(1)->GetTick(), 1920);
        QCOMPARE(loaded->GetTempo(1)->GetBpm(), 97.5f);
        QCOMPARE(loaded->GetBeatCount(), 2);
        QCOMPARE(loaded->GetBeat(1)->GetBar(), 4);
        QCOMPARE(loaded->GetBeat(1)->GetNumerator(), 3);
        QCOMPARE(loaded->GetBeat(1)->GetDenominator(), 8);
        QCOMPARE(loaded->GetToneCount(), 2);
        QCOMPARE(loaded->GetTone(1)->GetKey(), QStringLiteral("D大调"));
        QCOMPARE(loaded->GetTone(1)->GetBar(), 8);

        QCOMPARE(loaded->GetTrackCount(), 3);  // the singing track without patterns stays
        // Compares by index, so the order of the tracks has to survive as well as their content.
        for (int t = 0; t < 3; ++t) {
            CompareTrackBase(*work->GetTrack(t), *loaded->GetTrack(t));
            QCOMPARE(TrackAt(loaded, t)->GetPatternCount(), TrackAt(work, t)->GetPatternCount());
        }
        const auto lead = std::static_pointer_cast<SingTrack>(loaded->GetTrack(0));
        QCOMPARE(lead->GetAiSingerId(), QStringLiteral("singer-a"));
        QVERIFY(lead->IsReverbOpen());
        QCOMPARE(lead->GetReverbType(), 2);
        QCOMPARE(lead->GetReverbDb(), -12.5f);

        for (int p = 0; p < 2; ++p) {
            const auto before = SingAt(work, 0, p);
            const auto after = SingAt(loaded, 0, p);
            ComparePatternBase(*before, *after);
            QCOMPARE(after->GetName(), before->GetName());
            QCOMPARE(after->GetSingerId(), QStringLiteral("singer-a"));
            // Compares the curves as a whole, including the unedited ticks that hold -1, so a run
            // that comes back one tick too long or too short fails here.
            QVERIFY(*after->GetCurves() == *before->GetCurves());
            QCOMPARE(after->GetNoteCount(), before->GetNoteCount());
            for (int n = 0; n < before->GetNoteCount(); ++n) {
                const auto& a = before->GetNote(n);
                const auto& b = after->GetNote(n);
                QCOMPARE(b->GetStart(), a->GetStart());
                QCOMPARE(b->GetWidth(), a->GetWidth());
                QCOMPARE(b->GetKey(), a->GetKey());
                QCOMPARE(b->GetLyric(), a->GetLyric());
                QCOMPARE(b->GetPronouncing(), a->GetPronouncing());
                QCOMPARE(b->GetUserConsonantLen(), a->GetUserConsonantLen());
                QCOMPARE(b->GetUserSpLen(), a->GetUserSpLen());
                QVERIFY(!b->HasVibrato());  // vibrato values are not stored
            }
        }
        QCOMPARE(SingAt(loaded, 0, 1)->GetName(), QStringLiteral("未命名"));

        const auto clip_before = std::static_pointer_cast<AudioPattern>(TrackAt(work, 2)->GetPattern(0));
        const auto clip_after = std::static_pointer_cast<AudioPattern>(TrackAt(loaded, 2)->GetPattern(0));
        ComparePatternBase(*clip_before, *clip_after);
        QCOMPARE(clip_after->GetAudioFilePath(), clip);
        QCOMPARE(clip_after->GetName(), QStringLiteral("伴奏"));
        QCOMPARE(clip_after->GetRisingFallingTone(), -3.0f);

        // save -> load -> save gives the same bytes
        QVERIFY(manager_.SaveProjectFile(loaded, path));
        // The second save must go to the same path: the file stores its own path, so saving
        // elsewhere would change the bytes even with an equal work.
        QCOMPARE(test::ReadBytes(path), first);
    }

    // Checks the stored form itself, which a round trip cannot do: a value written wrongly and
    // read back with the matching mistake would still come out right.
    void savedFileContent() {
        const auto work = test::MakeRichWork(PathFor("none.wav"));
        // Zero is protobuf's default for a number and would normally leave no trace in the file,
        // so this is the value that shows whether the master message is written regardless.
        work->GetMaster().SetVolume(0.0f);
        const QString path = PathFor("content.vynp3");
        QVERIFY(manager_.SaveProjectFile(work, path));
        const proto::AppModel model = ParseModel(test::ReadBytes(path));
        // The saved version matters on load: the curve upgrade applies to 3.0.0 only, so a file
        // saved now is not rescaled when it is opened.
        QCOMPARE(model.version(), std::string("3.0.1"));
        QCOMPARE(QString::fromStdString(model.project_file_path()), path);
        QVERIFY(model.has_master());  // written even when the volume is 0
        // Tempos are stored as whole hundredths, so 97.5 BPM becomes 9750.
        QCOMPARE(model.tempo_list(1).tempo(), 9750);
        QVERIFY(model.current_tone().empty());
        QCOMPARE(model.track_list_size(), 3);
        // Tracks of different kinds share one list by being packed as Any messages; the type name
        // in the URL tells a reader which message to unpack.
        QVERIFY(model.track_list(2).type_url().find("vynoa.proto.AudioTrack") != std::string::npos);
        proto::SingingTrack lead;
        QVERIFY(model.track_list(0).UnpackTo(&lead));
        QCOMPARE(lead.type(), proto::Singing_Track);
        QCOMPARE(lead.pattern_list(1).name(), std::string("未命名"));
        QCOMPARE(lead.pattern_list(0).type(), proto::Singing_Pattern);
        for (const auto& note : lead.pattern_list(0).note_list()) {
            QVERIFY(!note.has_vibrato());
        }
        // Power: the run of zeros from tick 0 is closed by a marker at tick 50.
        const auto& power = lead.pattern_list(0).edited_power_line();
        // Points are stored at song ticks, not pattern ticks. The pattern starts at 480, so its
        // tick 0 is written as 480 and the closing marker at its tick 50 as 530. The marker's
        // value -1 means not edited.
        QCOMPARE(power.Get(0).pos(), 480);
        QCOMPARE(power.Get(0).value(), 0.0f);
        QCOMPARE(power.Get(50).pos(), 530);
        QCOMPARE(power.Get(50).value(), -1.0f);
        // Pitch: the run that reaches the last tick has no marker.
        const auto& pitch = lead.pattern_list(0).edited_pitch_line();
        // The pattern starts at 480 and lasts 1920 ticks, so its last curve value is at song tick
        // 2400. No tick follows it, hence there is nothing for a marker to close.
        QCOMPARE(pitch.Get(pitch.size() - 1).pos(), 480 + 1920);
        QCOMPARE(pitch.Get(pitch.size() - 1).value(), 74.0f);
    }

    // The saved bytes are the ones protobuf writes for the same message (the
    // tracks are written without it): parsed and written again by protobuf,
    // they come out unchanged. Edge values: negative and zero numbers, -0.0,
    // empty texts, a pattern before the song start with points at negative
    // and zero ticks.
    void savedBytesAreProtobufsOwn() {
        const auto work = test::MakeRichWork(PathFor("none.wav"));
        const auto lead = std::static_pointer_cast<SingTrack>(work->GetTrack(0));
        // Negative zero compares equal to zero but has different bits. A writer that left out
        // fields by testing value == 0 would drop it, while protobuf keeps it, and the byte
        // comparison below would show that.
        lead->SetPan(-0.0f);
        lead->SetReverbType(-3);
        // Starts 480 ticks before the song and lasts 960, so curve index i is song tick i - 480
        // and index 480 is song tick 0.
        auto early = std::make_shared<SingPattern>(QString(), -480, 960, 480, 480);
        auto note = std::make_shared<Note>(480, 240, 0);
        note->SetLyric(QString());
        note->SetPronouncing(QString());
        note->SetUserConsonantLen(-7);
        early->AddNote(note);
        // A reference to the pattern's own list, so the values written below go straight into the
        // work that is saved.
        QList<float>& pitch = early->GetCurveList(kCurvePitch);
        for (int i = 470; i < 490; ++i) {
            pitch[i] = 60.0f;  // song ticks -10 to 9: through tick 0
        }
        early->GetCurveList(kCurveVolume)[960] = -0.0f;  // edited, and written with its sign
        lead->AddPattern(early);
        const QString path = PathFor("canonical.vynp3");
        QVERIFY(manager_.SaveProjectFile(work, path));
        const QByteArray saved = test::ReadBytes(path);
        // Serializing to memory and saving to a file must agree byte for byte, given the same
        // path, since the path is part of the content.
        QCOMPARE(manager_.SerializeProject(work, path), saved);

        proto::AppModel model = ParseModel(saved);
        QCOMPARE(model.track_list_size(), 3);
        // Each track has to be unpacked and packed again. Left alone, an Any message carries its
        // content as opaque bytes that protobuf copies through unchanged, and the comparison would
        // then only hold the writer's bytes against themselves.
        for (auto& any : *model.mutable_track_list()) {
            proto::SingingTrack sing;
            proto::AudioTrack audio;
            // UnpackTo returns false when the stored type is another one, which is how the audio
            // track reaches the else branch.
            if (any.UnpackTo(&sing)) {
                any.PackFrom(sing);
            } else {
                QVERIFY(any.UnpackTo(&audio));
                any.PackFrom(audio);
            }
        }
        const std::string again = model.SerializeAsString();
        QCOMPARE(QByteArray::fromStdString(again), saved);

        // The early pattern's points, as protobuf reads them.
        proto::SingingTrack read;
        QVERIFY(model.track_list(0).UnpackTo(&read));
        const proto::SingingPattern& last = read.pattern_list(read.pattern_list_size() - 1);
        QCOMPARE(last.real_pos(), -480);
        // Indexes 470 to 489 were set, giving 20 points at song ticks -10 to 9 as entries 0 to 19.
        // Entry 20 is the marker at tick 10, the first tick after the run.
        QCOMPARE(last.edited_pitch_line(0).pos(), -10);
        QCOMPARE(last.edited_pitch_line(20).pos(), 10);
        QCOMPARE(last.edited_pitch_line(20).value(), -1.0f);
        QCOMPARE(last.note_list(0).user_consonant_len(), -7);
        // Looks at the sign bit because -0.0 == 0.0 is true, so an ordinary comparison would pass
        // even if the sign had been lost.
        QVERIFY(std::signbit(last.edited_volume_line(0).value()));
    }

    // Which state of a work a file holds travels with it, and is read back
    // without loading the file (the tracks skipped over); a file of an older
    // program, without it, loads as before and reads as the empty stamp.
    void editStampIsSavedAndReadQuickly_data() {
        QTest::addColumn<quint64>("session");
        QTest::addColumn<quint64>("generation");
        // The highest bit is set, so a signed or narrower type anywhere on the way would change
        // the number.
        QTest::newRow("a session and its edits") << quint64(0x8000000000000001ULL) << quint64(42);
        QTest::newRow("opened, not edited") << quint64(7) << quint64(0);
        QTest::newRow("none (an older program's file)") << quint64(0) << quint64(0);
    }
    void editStampIsSavedAndReadQuickly() {
        QFETCH(quint64, session);
        QFETCH(quint64, generation);
        const auto work = test::MakeRichWork(PathFor("none.wav"));
        work->SetEditStamp({session, generation});
        // Differs from the edit stamp in each row, so swapping the two pairs would be noticed. For
        // session 7 and generation 0 the base is session 3 and generation 1.
        work->SetBaseStamp({session / 2, generation + 1});
        const QString path = PathFor(QStringLiteral("stamped.vynp3"));
        QVERIFY(manager_.SaveProjectFile(work, path));
        const QByteArray saved = test::ReadBytes(path);
        const proto::AppModel model = ParseModel(saved);
        QCOMPARE(model.edit_session(), session);
        QCOMPARE(model.edit_generation(), generation);
        QCOMPARE(model.base_session(), session / 2);
        QCOMPARE(model.base_generation(), generation + 1);
        if (session == 0) {
            // Nothing else is written for it: the bytes an older program
            // wrote, but for the base.
            proto::AppModel without = model;
            without.clear_edit_session();
            without.clear_edit_generation();
            // Clearing the two fields changes nothing in the bytes only if they were not written
            // in the first place. The base generation is 1 in this row, so it stays in both.
            QCOMPARE(QByteArray::fromStdString(without.SerializeAsString()), saved);
        }

        // Starts with values that no row uses, so the row with the empty stamp passes only if the
        // call really writes zeros.
        EditStamp read{1, 1};
        QVERIFY(ProjectFileManager::ReadEditStamp(path, &read));
        QCOMPARE(read, (EditStamp{session, generation}));
        QVERIFY(ProjectFileManager::ReadEditStamp(saved, &read));
        QCOMPARE(read, (EditStamp{session, generation}));
        WorksParseError error(WorksParseError::kNoError);
        const auto loaded = manager_.LoadProjectFile(path, &error);
        QVERIFY(loaded);
        QCOMPARE(loaded->GetEditStamp(), (EditStamp{session, generation}));
        QCOMPARE(loaded->GetBaseStamp(), (EditStamp{session / 2, generation + 1}));

        // Not a project's top level, cut short, or not a regular file.
        QVERIFY(!ProjectFileManager::ReadEditStamp(saved.left(saved.size() / 2), &read));  // inside a track
        // In protobuf's number encoding the high bit of a byte says that another byte follows.
        // Here all three bytes set it and the data ends, so not even the first field tag can be
        // read.
        QVERIFY(!ProjectFileManager::ReadEditStamp(QByteArray("\xff\xff\xff"), &read));
        QVERIFY(!ProjectFileManager::ReadEditStamp(PathFor(QStringLiteral("missing.vynp3")), &read));
        // A folder exists and has a path like a file, so checking for existence alone would not be
        // enough to refuse it.
        QVERIFY(!ProjectFileManager::ReadEditStamp(dir_.path(), &read));
        // Opening a named pipe for reading normally blocks until someone opens it for writing. A
        // reader that did not rule it out first would hang the test here instead of failing it.
        const QString fifo = PathFor(QStringLiteral("fifo.vynp3"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!ProjectFileManager::ReadEditStamp(fifo, &read));  // never waits for a writer
        // The test runs once per data row with the same name, and mkfifo fails if the name already
        // exists.
        QFile::remove(fifo);
    }

    // Of two states of one session the one with more edits holds the other.
    void editStampCovers_data() {
        QTest::addColumn<quint64>("session_a");
        QTest::addColumn<quint64>("generation_a");
        QTest::addColumn<quint64>("session_b");
        QTest::addColumn<quint64>("generation_b");
        QTest::addColumn<bool>("covers");
        QTest::newRow("more edits") << quint64(5) << quint64(3) << quint64(5) << quint64(2) << true;
        QTest::newRow("the same") << quint64(5) << quint64(3) << quint64(5) << quint64(3) << true;
        QTest::newRow("fewer edits") << quint64(5) << quint64(2) << quint64(5) << quint64(3) << false;
        // The generation is higher, 9 against 1, yet the answer is no: edit counts can be compared
        // only within one session.
        QTest::newRow("another session") << quint64(6) << quint64(9) << quint64(5) << quint64(1) << false;
        // Session 0 means that the session is not known, so two zeros do not count as the same
        // session even though they are equal.
        QTest::newRow("unknown sessions") << quint64(0) << quint64(9) << quint64(0) << quint64(1) << false;
    }
    void editStampCovers() {
        QFETCH(quint64, session_a);
        QFETCH(quint64, generation_a);
        QFETCH(quint64, session_b);
        QFETCH(quint64, generation_b);
        QFETCH(bool, covers);
        QCOMPARE((EditStamp{session_a, generation_a}).Covers(EditStamp{session_b, generation_b}), covers);
    }

    // The rows lie on both sides of a rounding step. 99.999 times 100 is 9999.9 and becomes 10000,
    // read back as 100.0; 99.994 gives 9999.4 and becomes 9999, read back as 99.99. For 128.4,
    // cutting off the fraction would store 12839.
    void bpmIsStoredTimesHundredRounded_data() {
        QTest::addColumn<float>("bpm");
        QTest::addColumn<int>("stored");
        QTest::addColumn<float>("reloaded");
        QTest::newRow("120.5") << 120.5f << 12050 << 120.5f;
        QTest::newRow("128.4 (12839.999 in single precision)") << 128.4f << 12840 << 128.4f;
        QTest::newRow("99.999 rounds up") << 99.999f << 10000 << 100.0f;
        QTest::newRow("99.994 rounds down") << 99.994f << 9999 << 99.99f;
        QTest::newRow("30") << 30.0f << 3000 << 30.0f;
    }

    // Checks the stored whole number and the reloaded tempo separately, so a failure tells whether
    // writing or reading went wrong.
    void bpmIsStoredTimesHundredRounded() {
        QFETCH(float, bpm);
        QFETCH(int, stored);
        QFETCH(float, reloaded);
        const auto work = SmallWork(bpm, 0, 480);
        const QString path = PathFor("bpm.vynp3");
        QVERIFY(manager_.SaveProjectFile(work, path));
        QCOMPARE(ParseModel(test::ReadBytes(path)).tempo_list(0).tempo(), stored);
        WorksParseError error;
        const auto loaded = manager_.LoadProjectFile(path, &error);
        QVERIFY(loaded);
        QCOMPARE(loaded->GetTempo(0)->GetBpm(), reloaded);
    }

    // Every tempo a user can type (two decimals, 30.00 to 400.00) comes back
    // unchanged after a save and a load, and saves to the same number again.
    void everyTypedTempoSurvivesASave() {
        // Counts in hundredths of a BPM, so 3000 is 30.00 and 40000 is 400.00. The loop visits
        // whole numbers and no rounding error builds up from one tempo to the next.
        constexpr int kFirst = 3000;
        constexpr int kLast = 40000;
        // A work accepts a limited number of tempo marks, so the range is split over several
        // works, each filled up to that limit.
        constexpr int kPerWork = WorkLimits::kMaxTempoMarks;
        const QString path = PathFor("tempos.vynp3");
        for (int from = kFirst; from <= kLast; from += kPerWork) {
            // The last group usually has fewer marks than the limit; without the minimum it would
            // run past 400.00.
            const int to = std::min(kLast, from + kPerWork - 1);
            auto work = std::make_shared<Work>();
            QList<std::shared_ptr<Tempo>> tempos;
            for (int n = from; n <= to; ++n) {
                // The tempo dialog hands the model the typed decimal as a float.
                tempos.append(std::make_shared<Tempo>((n - from) * 480, static_cast<float>(n / 100.0)));
            }
            // All marks must be accepted. The checks below take entry i to be tempo from + i, and
            // one refused mark would shift every entry after it.
            QCOMPARE(work->AddTempos(tempos), to - from + 1);
            work->AddBeat(0, 4, 4);
            QVERIFY(manager_.SaveProjectFile(work, path));
            const proto::AppModel model = ParseModel(test::ReadBytes(path));
            QCOMPARE(model.tempo_list_size(), to - from + 1);
            for (int i = 0; i < model.tempo_list_size(); ++i) {
                if (model.tempo_list(i).tempo() != from + i) {
                    QFAIL(qPrintable(QStringLiteral("%1 saved as %2").arg((from + i) / 100.0, 0, 'f', 2)
                                         .arg(model.tempo_list(i).tempo())));
                }
            }
            WorksParseError error;
            const auto loaded = manager_.LoadProjectFile(path, &error);
            QVERIFY(loaded);
            // Saves the loaded work, not the first one, so the tempos that came back from whole
            // hundredths are themselves rounded again. A value that drifted by one step per save
            // would show here.
            QVERIFY(manager_.SaveProjectFile(loaded, path));
            const proto::AppModel again = ParseModel(test::ReadBytes(path));
            for (int i = 0; i < again.tempo_list_size(); ++i) {
                QCOMPARE(again.tempo_list(i).tempo(), from + i);
            }
        }
    }

    // Two promises of a save: one that fails leaves the existing file as it was, and one that
    // succeeds replaces it completely.
    void failedSaveKeepsThePreviousFile() {
        const QString path = PathFor("keep.vynp3");
        QVERIFY(manager_.SaveProjectFile(SmallWork(120.0f, 0, 480), path));
        const QByteArray before = test::ReadBytes(path);
        // Has to be set before the call. Qt Test then hides the warning, and also fails the test
        // if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Failed to serialize to ostream: ") + path));
        QVERIFY(!manager_.SaveProjectFile(nullptr, path));
        QCOMPARE(test::ReadBytes(path), before);

        // A save replaces the file as a whole and leaves no temporary behind.
        QVERIFY(manager_.SaveProjectFile(SmallWork(90.0f, 0, 960), path));
        QVERIFY(test::ReadBytes(path) != before);
        // The pattern also matches a leftover whose name was made by adding something to the
        // target's name.
        const QStringList left = QDir(dir_.path()).entryList({QStringLiteral("keep*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("keep.vynp3")});
    }

    // Saves and backups run on the thread pool while the user keeps editing:
    // the saver must never walk a note list the UI thread is reallocating.
    void serializeWhileNotesChange() {
        // 65536 ticks long, which leaves room for the notes added below: they start before tick
        // 60000 and last 120 ticks.
        const auto work = SmallWork(120.0f, 0, 1 << 16);
        const auto track = std::static_pointer_cast<SingTrack>(work->GetTracks().first());
        const auto pattern = std::static_pointer_cast<SingPattern>(track->GetPatterns().first());
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        std::atomic<int> saves{0};
        // No check that can return early may stand between starting this thread and joining it,
        // because destroying a thread that is still joinable ends the program.
        std::thread saver([&] {
            while (!stop.load()) {
                ++saves;
                const QByteArray bytes = manager_.SerializeProject(work, QStringLiteral("live.vynp3"));
                WorksParseError error;
                // Loading the bytes again shows that they form a whole project, even if the notes
                // changed in the middle. Failures are only counted, since a QVERIFY in this thread
                // would just return from the lambda; the test thread checks the count after the
                // join.
                if (bytes.isEmpty() || !manager_.LoadProjectData(bytes, QStringLiteral("live.vynp3"), &error)) {
                    ++bad;
                }
            }
        });
        QList<std::shared_ptr<Note>> added;
        // Keep editing until the saver has run often enough to meet the edits.
        for (int round = 0; saves.load() < 300 && round < 200000; ++round) {
            for (int i = 0; i < 64; ++i) {
                added << std::make_shared<Note>((round * 64 + i) % 60000, 120, 60);
                pattern->AddNote(added.last());
            }
            // Removes exactly the notes this round added, by the pointers kept in the list, so the
            // pattern is empty again before the next round.
            for (const auto& note : added) {
                pattern->RemoveNote(note);
            }
            added.clear();
        }
        stop = true;
        saver.join();
        QCOMPARE(bad.load(), 0);
    }

    // The warning is for the log and names the path and the system error, while the reason is the
    // short text returned to the caller. Both are checked, and no file or folder may appear.
    void saveIntoMissingFolderFails() {
        const QString path = PathFor("no/such/folder/x.vynp3");
        // The line says which step failed, and why.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Failed to serialize to ostream: %1 (cannot create "
                                                                     "%1: No such file or directory)")
                                                          .arg(path)));
        QString reason;
        QVERIFY(!manager_.SaveProjectFile(SmallWork(120.0f, 0, 480), path, nullptr, &reason));
        QCOMPARE(reason, QStringLiteral("文件夹不存在"));
        QVERIFY(!QFile::exists(path));
    }

    // The pattern covers song ticks 100 to 112, so index 0 is tick 100. The point at 90 lies
    // before it. From 100 to 104 the value climbs from 10 to 20, or 2.5 a tick. The -1 at 106 ends
    // the run and nothing is filled in between 104 and it, so 105 to 107 stay -1. The run from 108
    // to 110 passes 35 at tick 109, and 112, after the last point, stays -1.
    void applyInterpolatesWithinRunsOnly() {
        const auto work = SmallWork(120.0f, 100, 12);
        const auto pattern = SingAt(work, 0, 0);
        proto::SingingPattern lines;
        const std::pair<int, float> points[] = {{90, 5.0f},   {100, 10.0f}, {104, 20.0f}, {106, -1.0f},
                                                {108, 30.0f}, {110, 40.0f}, {111, 0.0f}};
        for (const auto& [pos, value] : points) {
            auto* point = lines.add_edited_power_line();
            point->set_pos(pos);
            point->set_value(value);
        }
        manager_.ApplyProjectParamLines(lines.edited_power_line(), pattern, kCurvePower);
        const QList<float> expected{10.0f, 12.5f, 15.0f, 17.5f, 20.0f, -1.0f, -1.0f,
                                    -1.0f, 30.0f, 35.0f, 40.0f, 0.0f,  -1.0f};
        QCOMPARE(pattern->GetCurve(kCurvePower), expected);
        // Other curves stay untouched.
        QCOMPARE(pattern->GetCurve(kCurvePitch), QList<float>(13, -1.0f));
    }

    // Each pair sits just around a limit: a power curve is rescaled when its peak is above 1.5, a
    // volume curve when it is above 2.5. A divisor of 1 stands for a curve that must stay as it
    // is.
    void upgradeRescalesCurves_data() {
        QTest::addColumn<int>("curve");
        QTest::addColumn<float>("peak");
        QTest::addColumn<float>("divisor");
        QTest::newRow("power at 1.5 stays") << int(kCurvePower) << 1.5f << 1.0f;
        QTest::newRow("power at 1.6 / 100") << int(kCurvePower) << 1.6f << 100.0f;
        QTest::newRow("volume at 2.5 stays") << int(kCurveVolume) << 2.5f << 1.0f;
        QTest::newRow("volume at 2.6 / 50") << int(kCurveVolume) << 2.6f << 50.0f;
    }

    void upgradeRescalesCurves() {
        QFETCH(int, curve);
        QFETCH(float, peak);
        QFETCH(float, divisor);
        const auto work = SmallWork(120.0f, 0, 4);
        work->SetVersion(QVersionNumber(3, 0, 0));
        // Refers to the pattern's list, so the comparison after the migration sees the changed
        // values without fetching the curve again.
        QList<float>& values = SingAt(work, 0, 0)->GetCurveList(curve);
        // Five values for a length of 4 ticks. The peak decides for the whole curve: with 1.6 in a
        // power curve, 0.5 becomes 0.005 and 1.6 becomes 0.016. Negative values, both -1 and -0.5,
        // are left alone.
        values = QList<float>{-1.0f, 0.0f, 0.5f, peak, -0.5f};
        manager_.MigrateProjectV300(work);
        QCOMPARE(values, (QList<float>{-1.0f, 0.0f, 0.5f / divisor, peak / divisor, -0.5f}));
    }

    // The value 1.6 is above the power limit, so whether it comes back as 0.016 or 1.6 shows
    // whether the upgrade ran. QVersionNumber treats 3.0 and 3.0.0 as different, and the short
    // form is not upgraded.
    void upgradeRunsOnlyForVersion300_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<float>("expected");
        QTest::newRow("3.0.0") << "3.0.0" << 0.016f;
        QTest::newRow("3.0.1") << "3.0.1" << 1.6f;
        QTest::newRow("3.0") << "3.0" << 1.6f;
    }

    // Goes through the whole load, unlike the tests that call the migration directly, because here
    // the choice made from the file's version is what counts.
    void upgradeRunsOnlyForVersion300() {
        QFETCH(QString, version);
        QFETCH(float, expected);
        const QByteArray bytes = test::Damaged([&](proto::AppModel& m) {
            m.set_version(version.toStdString());
            proto::SingingTrack track;
            // A packed track cannot be edited in place. It is unpacked into a copy, changed, and
            // packed again; without the last step the added point would be lost.
            m.track_list(0).UnpackTo(&track);
            auto* point = track.mutable_pattern_list(0)->add_edited_power_line();
            point->set_pos(7);
            point->set_value(1.6f);
            m.mutable_track_list(0)->PackFrom(track);
        });
        const QString path = PathFor("v300.vynp3");
        QVERIFY(test::WriteBytes(path, bytes));
        WorksParseError error;
        const auto work = manager_.LoadProjectFile(path, &error);
        QVERIFY(work);
        QCOMPARE(SingAt(work, 0, 0)->GetCurve(kCurvePower)[7], expected);
    }

    // Baking adds the vibrato's wave to the edited pitch values. Over 1920 ticks with one cycle,
    // ticks 480, 960 and 1440 are a quarter, half and three quarters of the way, and amplitude 2
    // swings by 1 to each side, so 60 becomes 61, 60 and 59.
    void upgradeBakesVibratoAtTheSongTempo() {
        // 120 BPM until tick 1920, then 60 BPM; the pattern starts at 1920, so
        // its vibrato runs at 60 BPM: rate = 1 cycle over the vibrato.
        auto work = SmallWork(120.0f, 1920, 1920);
        work->AddTempo(1920, 60.0f);
        work->SetVersion(QVersionNumber(3, 0, 0));
        const auto pattern = SingAt(work, 0, 0);
        QList<float>& pitch = pattern->GetCurveList(kCurvePitch);
        pitch.fill(60.0f);
        pitch[1500] = -1.0f;  // not edited: stays so
        auto note = std::make_shared<Note>(0, 1920, 60);
        // start 0, end 1, freq 1, amp 2, phase 0, no attack, no release, depth 1
        note->GetVibrato()->Set(0.0f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
        pattern->AddNote(note);
        auto plain = std::make_shared<Note>(0, 1920, 60);  // no vibrato: adds nothing
        pattern->AddNote(plain);
        // Ends at tick 5800 while the curve's last index is 1920. Baking has to stop at the end of
        // the curve and must not lengthen it, which the size check below confirms.
        auto overhanging = std::make_shared<Note>(1800, 4000, 60);  // reaches past the curve
        overhanging->GetVibrato()->Set(0.99f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
        pattern->AddNote(overhanging);

        manager_.MigrateProjectV300(work);
        QCOMPARE(pitch[0], 60.0f);
        QVERIFY(qAbs(pitch[480] - 61.0f) < 1e-3f);  // a quarter cycle: +amp / 2
        QVERIFY(qAbs(pitch[960] - 60.0f) < 1e-3f);
        QVERIFY(qAbs(pitch[1440] - 59.0f) < 1e-3f);  // three quarters
        QCOMPARE(pitch[1500], -1.0f);
        QCOMPARE(pitch.size(), qsizetype(1921));
        // The migration changes neither the version nor the note's vibrato, so neither of them
        // tells whether it has already run on a work.
        QCOMPARE(work->GetVersion(), QVersionNumber(3, 0, 0));
        QVERIFY(note->HasVibrato());  // the values stay on the note
    }

    void upgradeEnvelopeOfAbsurdAttackAndRelease() {
        // Attack and release lengths far outside the span put the whole curve
        // between them: the depth runs from the attack's towards the release's
        // (1 to 2) and never beyond.
        auto work = SmallWork(120.0f, 0, 1920);
        work->SetVersion(QVersionNumber(3, 0, 0));
        const auto pattern = SingAt(work, 0, 0);
        QList<float>& pitch = pattern->GetCurveList(kCurvePitch);
        pitch.fill(60.0f);
        auto note = std::make_shared<Note>(0, 1920, 60);
        // The lengths are -1e30 each, with depth 1 on the attack's side and 2 on the release's.
        // Amplitude 2 swings by 1, so at the greatest depth the pitch may move by 2 at most, which
        // is the limit checked for each value.
        note->GetVibrato()->Set(0.0f, 1.0f, 1.0f, 2.0f, 0.0f, -1e30f, 1.0f, -1e30f, 2.0f);
        pattern->AddNote(note);
        manager_.MigrateProjectV300(work);
        for (const float value : pitch) {
            QVERIFY2(qAbs(value - 60.0f) <= 2.0f, qPrintable(QString::number(value)));
        }
        QVERIFY(qAbs(pitch[480] - 60.0f) > 1.0f);  // baked: a quarter cycle at depth 1.5
    }

    // Track and clip both take their name from the folder that holds the file, not from the file
    // itself. The clip starts at 0 and plays in full: 2 seconds at 120 BPM are 4 beats of 480
    // ticks, or 1920.
    void templateAudioTrackFromFile() {
        const QString folder = PathFor("我的模板");
        QVERIFY(QDir().mkpath(folder));
        const QString wav = folder + QStringLiteral("/伴奏.wav");
        test::ToneSpec spec;
        spec.seconds = 2.0;
        QString tool_error;
        // The message of the tool that makes the sound file is shown on failure, which separates a
        // problem in preparing the test from one in the code under test.
        QVERIFY2(test::MakeToneFile(wav, spec, {}, &tool_error), qPrintable(tool_error));
        auto work = SmallWork(120.0f, 0, 480);
        QVERIFY(manager_.BuildTemplateAudioTracks(work, wav));
        QCOMPARE(work->GetTrackCount(), 2);
        // Index 1, because SmallWork already put a singing track at index 0 and the new one is
        // added after it.
        const auto track = TrackAt(work, 1);
        QCOMPARE(track->GetType(), int(Track::kAudio));
        QCOMPARE(track->GetName(), QStringLiteral("我的模板"));
        QCOMPARE(track->GetColor(), QStringLiteral("#575757"));
        QCOMPARE(track->GetVolume(), 1.0f);
        const auto clip = std::static_pointer_cast<AudioPattern>(track->GetPattern(0));
        QCOMPARE(clip->GetAudioFilePath(), wav);
        QCOMPARE(clip->GetName(), QStringLiteral("我的模板"));
        QCOMPARE(clip->GetRealPos(), 0);
        QCOMPARE(clip->GetRealDur(), 1920);  // 2 s at 120 BPM
        QCOMPARE(clip->GetPlayPos(), 0);
        QCOMPARE(clip->GetPlayDur(), 1920);
    }

    // The two files fail at different steps: the first is not there, the second exists but cannot
    // be decoded. The work must still have only its singing track, so a refused file leaves no
    // empty audio track behind.
    void templateAudioTrackRefusesMissingOrUndecodableFiles() {
        auto work = SmallWork(120.0f, 0, 480);
        QVERIFY(!manager_.BuildTemplateAudioTracks(work, PathFor("absent.wav")));
        QVERIFY(test::WriteBytes(PathFor("readme.txt"), QByteArray("not audio at all\n")));
        QVERIFY(!manager_.BuildTemplateAudioTracks(work, PathFor("readme.txt")));
        QCOMPARE(work->GetTrackCount(), 1);
    }
};

// Starts a core application without a user interface, so the tests run on machines without a
// display. The moc output included below it is needed because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestProjectSave)
#include "test_project_save.moc"
