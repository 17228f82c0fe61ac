/*
 * Checks tracks, the patterns they hold, and the notes and per-tick curves inside a pattern. The
 * tests add patterns to tracks and tracks to a Work, then follow what is passed down: ids, the
 * singer, and the flags that tell a rendering pass something changed. Others read the data the way
 * rendering does, as resampled curves, volume runs and snapshots, and the last two do so from a
 * second thread during edits. Two rules run through the file: a curve has one sample more than the
 * pattern has ticks, and -1 means no value is set.
 */
#include "util/PitchUtil.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioFragment.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vynoa;

namespace {

// With 120 BPM throughout, 960 ticks are one second, so a pattern of 1920 ticks lasts 2.0 s in the
// tests that convert to time.
std::shared_ptr<Work> WorkAt120() {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    return work;
}

}  // namespace

class TestTracksPatterns : public QObject {
    Q_OBJECT

private slots:
    void trackDefaults() {
        SingTrack sing(QStringLiteral("#EC8E59"), QStringLiteral("singer-1"));
        QCOMPARE(sing.GetType(), 1);
        QCOMPARE(sing.GetVolume(), 0.7f);
        QCOMPARE(sing.GetPan(), 0.0f);
        QVERIFY(!sing.IsReverbOpen());
        QCOMPARE(sing.GetReverbType(), 0);
        QCOMPARE(sing.GetReverbDb(), -18.0f);
        QCOMPARE(sing.GetColor(), QStringLiteral("#EC8E59"));
        QCOMPARE(sing.GetAiSingerId(), QStringLiteral("singer-1"));
        QCOMPARE(sing.GetAudioTrackId(), -1);
        AudioTrack audio;
        QCOMPARE(audio.GetType(), 0);
        QCOMPARE(audio.GetColor(), QStringLiteral("#575757"));
    }

    // A pattern has no identity of its own in its id until a track takes it: AddPattern fills in
    // the pattern and track ids and hands over the track's singer. A null pattern is ignored, so
    // the count stays at 1.
    void addPatternStampsIdentities() {
        auto track = std::make_shared<SingTrack>(QString(), QStringLiteral("s1"));
        auto pattern = std::make_shared<SingPattern>(0, 1920);
        QCOMPARE(pattern->GetPatternId().pattern_ptr_id, 0);
        QCOMPARE(pattern->GetPatternId().audio_track_id, -1);
        track->AddPattern(pattern);
        track->AddPattern(nullptr);
        QCOMPARE(track->GetPatternCount(), 1);
        QCOMPARE(pattern->GetPatternId().pattern_ptr_id, pattern->GetIdentity());
        QCOMPARE(pattern->GetPatternId().track_id, track->GetIdentity());
        QCOMPARE(pattern->GetSingerId(), QStringLiteral("s1"));
        QCOMPARE(track->GetPatternById(pattern->GetIdentity()), std::shared_ptr<Pattern>(pattern));
        QCOMPARE(track->GetPatternById(12345), std::shared_ptr<Pattern>());
        QVERIFY(track->RemovePattern(pattern));
        QVERIFY(track->IsEmpty());
        QCOMPARE(track->GetPatternById(pattern->GetIdentity()), std::shared_ptr<Pattern>());

        auto work = WorkAt120();
        work->AddTrack(track);
        track->AddPattern(pattern);
        QCOMPARE(work->GetPattern(pattern->GetPatternId()), std::shared_ptr<Pattern>(pattern));
        // The pattern id is right but the track id is not, and the lookup gives null: a Work finds
        // a pattern only when both match.
        QCOMPARE(work->GetPattern(PatternID(pattern->GetIdentity(), 99)), std::shared_ptr<Pattern>());
    }

    void singerChangeMarksEveryPattern() {
        auto track = std::make_shared<SingTrack>(QString(), QStringLiteral("a"));
        auto p1 = std::make_shared<SingPattern>(0, 1920);
        auto p2 = std::make_shared<SingPattern>(1920, 1920);
        track->AddPattern(p1);
        track->AddPattern(p2);
        // Adding a pattern can raise its flags, so both are cleared here; otherwise the checks
        // after the singer change would pass without it. TakeDirty is called for its side effect,
        // since it returns the flag and clears it.
        for (const auto& p : {p1, p2}) {
            p->SetChanged(false);
            p->TakeDirty();
        }
        track->SetAiSingerId(QStringLiteral("b"));
        for (const auto& p : {p1, p2}) {
            QCOMPARE(p->GetSingerId(), QStringLiteral("b"));
            QVERIFY(p->IsChanged());
            QVERIFY(p->IsDirty());
        }
    }

    // Colours are handed out per group key from two lists of eight: draws 0 to 7 come from the
    // list for false, 8 to 15 from the list for true, and draw 16 starts again. The palette is one
    // object for the whole process and keeps its position, so the key must not be used by another
    // test.
    void palette() {
        TrackColorPalette* palette = TrackColorPalette::Instance();
        QCOMPARE(TrackColorPalette::Instance(), palette);
        QCOMPARE(palette->GetColors(true).first(), QStringLiteral("#9F2E27"));
        QCOMPARE(palette->GetColors(false).first(), QStringLiteral("#EC8E59"));
        const int key = 7001;  // a group nobody else uses
        QStringList seen;
        for (int i = 0; i < 17; ++i) {
            seen << palette->GetNextColor(key);
        }
        QCOMPARE(seen.at(0), QStringLiteral("#EC8E59"));
        QCOMPARE(seen.at(7), QStringLiteral("#895765"));
        QCOMPARE(seen.at(8), QStringLiteral("#9F2E27"));
        QCOMPARE(seen.at(15), QStringLiteral("#EF8E87"));
        QCOMPARE(seen.at(16), QStringLiteral("#EC8E59"));
        QCOMPARE(palette->GetColor(key), QStringLiteral("#EC8E59"));
        QCOMPARE(palette->GetColor(7002), QStringLiteral("#EC8E59"));
    }

    void patternNameAndWindow() {
        // The pattern starts at 100 and is 1920 long, but only 960 ticks from 240 on are played.
        // The short constructor below opens the window over the whole length.
        SingPattern pattern(QString(), 100, 1920, 240, 960);
        QCOMPARE(pattern.GetName(), QStringLiteral("未命名"));
        pattern.SetName(QStringLiteral("verse"));
        QCOMPARE(pattern.GetName(), QStringLiteral("verse"));
        QCOMPARE(pattern.GetPlayPos(), 240);
        QCOMPARE(pattern.GetPlayDur(), 960);
        SingPattern whole(50, 480);
        QCOMPARE(whole.GetPlayPos(), 0);
        QCOMPARE(whole.GetPlayDur(), 480);
        AudioPattern audio(QStringLiteral("/a.wav"), QString(), 0, 960, 0, 960);
        QCOMPARE(audio.GetType(), 0);
        QCOMPARE(audio.GetAudioFilePath(), QStringLiteral("/a.wav"));
    }

    // A length of 1920 needs 1921 samples because the end tick has one too. Growing to 3840 must
    // keep the old samples, including the last at 1920, and fill the 3841 - 1921 = 1920 new ones
    // with -1. All three curves have to resize together.
    void curvesFollowLength() {
        SingPattern pattern(0, 1920);
        QCOMPARE(pattern.GetCurveList(0).size(), 1921);
        QCOMPARE(pattern.GetCurveList(2).count(-1.0f), 1921);
        pattern.GetCurveList(0)[1920] = 62.0f;
        pattern.set_real_dur(3840);
        for (int type = 0; type < 3; ++type) {
            QCOMPARE(pattern.GetCurveList(type).size(), 3841);
        }
        QCOMPARE(pattern.GetCurveList(0)[1920], 62.0f);
        QCOMPARE(pattern.GetCurveList(0).mid(1921).count(-1.0f), 1920);
        pattern.set_real_dur(960);
        QCOMPARE(pattern.GetCurveList(1).size(), 961);
        QCOMPARE(pattern.GetRealDur(), 960);
    }

    void noteLookup() {
        SingPattern pattern(0, 1920);
        auto a = std::make_shared<Note>(480, 480, 60);
        auto b = std::make_shared<Note>(0, 480, 60);
        pattern.AddNote(a);
        pattern.AddNote(b);
        // The notes went in late one first, so the index checks hold only after sorting; b then
        // covers 0 to 480 and a covers 480 to 960.
        pattern.SortNotes();
        QCOMPARE(pattern.GetNote(0), b);
        QCOMPARE(pattern.IndexOfNote(a), 1);
        // A tick shared by the end of one note and the start of the next
        // answers the earlier note; an end tick belongs to its note.
        QCOMPARE(pattern.GetNoteAt(480), b);
        QCOMPARE(pattern.GetNoteAt(960), a);
        QCOMPARE(pattern.GetNoteAt(961), std::shared_ptr<Note>());
        a->SetLyric(QStringLiteral("好"));
        b->SetLyric(QStringLiteral("你"));
        // Lyrics are joined in list order from the given index on, so index 2 of two notes gives
        // an empty string, not an error.
        QCOMPARE(pattern.GetLyrics(0), QStringLiteral("你好"));
        QCOMPARE(pattern.GetLyrics(2), QString());
        QVERIFY(pattern.RemoveNote(b));
        QVERIFY(!pattern.RemoveNote(b));
    }

    // Notes taken out anywhere, one after another, leave the others in their
    // order (equal starts included), whichever end of the list is nearer;
    // a copy of the list taken before is not touched.
    void removeNoteKeepsTheOrder_data() {
        QTest::addColumn<QList<int>>("removed");  // indexes into the first list, in removal order
        QTest::newRow("the first, then the new first") << QList<int>{0, 1, 2};
        QTest::newRow("the last, then the new last") << QList<int>{9, 8, 7};
        QTest::newRow("near the front") << QList<int>{2, 1, 3};
        QTest::newRow("near the back") << QList<int>{7, 8, 6};
        QTest::newRow("the middle both ways") << QList<int>{4, 5, 3, 6};
        QTest::newRow("all, in a jumble") << QList<int>{5, 0, 9, 2, 7, 1, 8, 3, 6, 4};
    }
    void removeNoteKeepsTheOrder() {
        QFETCH(QList<int>, removed);
        SingPattern pattern(0, 9600);
        QList<std::shared_ptr<Note>> notes;
        for (int i = 0; i < 10; ++i) {
            // Two notes share each start but differ in key, so a removal that finds its note by
            // start tick alone could take out the wrong one of the pair.
            notes.append(std::make_shared<Note>(i / 2 * 480, 240, 60 + i));  // pairs of equal starts
            pattern.AddNote(notes.last());
        }
        const QList<std::shared_ptr<Note>> copy = pattern.GetNotes();
        QList<std::shared_ptr<Note>> expected = notes;
        for (int index : removed) {
            QVERIFY(pattern.RemoveNote(notes.at(index)));
            expected.removeOne(notes.at(index));
            // Shared pointers compare by address, so this checks that the very same notes remain
            // in order, not just equal ones. It runs after each removal, as a later one could hide
            // an earlier slip.
            QCOMPARE(pattern.GetNotes(), expected);
        }
        QVERIFY(!pattern.RemoveNote(notes.at(removed.first())));
        QCOMPARE(copy, notes);
    }

    // A segment is cut at the pattern length, not at the number of samples. From 95 on, a request
    // for 50 gives ticks 95 to 99, five samples, and a start at 100 leaves nothing, so the result
    // is null although tick 100 has a sample.
    void curveSegmentsOfPattern() {
        SingPattern pattern(0, 100);
        QVERIFY(!pattern.GetCurveSegment(100, 5));
        const auto tail = pattern.GetCurveSegment(95, 50);
        QVERIFY(tail);
        QCOMPARE(tail->Size(), 5);
    }

    // Times count from the start of the pattern, not of the Work: sample 100 at 0.005 s is 0.5 s,
    // or tick 480 of the pattern. Curve 0 comes out in Hz, with 69.5 giving 440, so 57.5, twelve
    // semitones lower, gives 220. Curves 1 and 2 keep their values, and unset or out-of-range ones
    // give -1.
    void resampleCurves() {
        auto work = WorkAt120();
        auto pattern = std::make_shared<SingPattern>(960, 1920);  // starts at 1.0 s
        pattern->GetCurveList(0)[480] = 57.5f;  // 220 Hz at 0.5 s into the pattern
        pattern->GetCurveList(1)[480] = 1.5f;   // out of range: not edited
        pattern->GetCurveList(1)[0] = 0.25f;
        pattern->GetCurveList(2)[480] = 0.0f;
        // An empty time range, a zero step, a null work, a count of about 1e18 samples and a NaN
        // end must each give null before memory is set aside for samples.
        QVERIFY(!pattern->ResampleCurves(work, 0.5, 0.5, 0.005));
        QVERIFY(!pattern->ResampleCurves(work, 0.0, 1.0, 0.0));
        QVERIFY(!pattern->ResampleCurves(nullptr, 0.0, 1.0, 0.005));
        QVERIFY(!pattern->ResampleCurves(work, 0.0, 1e9, 1e-9));  // absurd sample count
        QVERIFY(!pattern->ResampleCurves(work, 0.0, std::nan(""), 0.005));

        const auto curves = pattern->ResampleCurves(work, 0.0, 1.0, 0.005);
        QVERIFY(curves);
        // Both ends of the range are sampled: 1.0 / 0.005 = 200 steps make 201 samples.
        QCOMPARE(curves->Size(), 201);
        QCOMPARE(curves->GetCurve(0)[100], 220.0f);
        QCOMPARE(curves->GetCurve(0)[99], -1.0f);
        QCOMPARE(curves->GetCurve(1)[0], 0.25f);
        QCOMPARE(curves->GetCurve(1)[100], -1.0f);
        QCOMPARE(curves->GetCurve(2)[100], 0.0f);
        // Samples before the pattern or past its end read its first or last tick.
        pattern->GetCurveList(0)[1920] = 69.5f;
        // The pattern lasts 2.0 s, so -0.5 s falls before it and 3.0 s after it. Those samples
        // take the nearest end of the curve instead of -1.
        const auto outside = pattern->ResampleCurves(work, -0.5, 3.0, 0.5);
        QCOMPARE(outside->GetCurve(0).last(), 440.0f);
        QCOMPARE(outside->GetCurve(1).first(), 0.25f);
    }

    // A run is a stretch of neighbouring ticks with a volume set, and its start is cut down to
    // whole hundredths: tick 10 is 1.04, so 1, and tick 1917 is 199.69, so 199 and not 200. A
    // single tick is too short for a run; the -1 in that row is never compared.
    void volumeRuns_data() {
        QTest::addColumn<QList<int>>("edited");  // ticks set to 0.5
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("firstStart");  // hundredths of a second
        QTest::newRow("two ticks make a run") << QList<int>{10, 11} << 1 << 1;
        QTest::newRow("one tick makes none") << QList<int>{10} << 0 << -1;
        QTest::newRow("two runs") << QList<int>{0, 1, 2, 500, 501} << 2 << 0;
        QTest::newRow("run open at the end") << QList<int>{1917, 1918, 1919} << 1 << 199;
    }
    void volumeRuns() {
        QFETCH(QList<int>, edited);
        QFETCH(int, runs);
        QFETCH(int, firstStart);
        auto work = WorkAt120();
        SingPattern pattern(0, 1920);
        for (int tick : edited) {
            pattern.GetCurveList(2)[tick] = 0.5f;
        }
        // Only curve 2 was edited, so asking for curve 1 gives a fragment with no runs, and still
        // not a null one.
        QVERIFY(pattern.BuildAudioFragment(work, 1)->values.empty());
        const auto fragment = pattern.BuildAudioFragment(work, 2);
        QCOMPARE(int(fragment->values.size()), runs);
        QCOMPARE(int(fragment->starts.size()), runs);
        if (runs > 0) {
            QCOMPARE(fragment->starts.front(), firstStart);
            QVERIFY(!fragment->values.front().empty());
            QCOMPARE(fragment->values.front().front(), 0.5f);
        }
    }

    // Volume 0 is a value that was set, unlike -1, so silence must come out as a run. 96 ticks are
    // 0.1 s, which makes 10 values of a hundredth of a second each.
    void zeroVolumeIsARun() {
        auto work = WorkAt120();
        SingPattern pattern(0, 1920);
        for (int tick = 0; tick < 96; ++tick) {  // 0.1 s of silence
            pattern.GetCurveList(2)[tick] = 0.0f;
        }
        const auto fragment = pattern.BuildAudioFragment(work, 2);
        QCOMPARE(int(fragment->values.size()), 1);
        QCOMPARE(int(fragment->values.front().size()), 10);
        QCOMPARE(fragment->values.front().back(), 0.0f);
    }

    void viewRange_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << 0 << 1920 << 40.0 << 80.0 << true;
        QTest::newRow("initial") << -1 << -1 << -1.0 << -1.0 << false;
        QTest::newRow("reversed ticks") << 1920 << 0 << 40.0 << 80.0 << false;
        QTest::newRow("pitch above 127") << 0 << 1920 << 40.0 << 128.0 << false;
        QTest::newRow("reversed pitches") << 0 << 1920 << 80.0 << 40.0 << false;
    }
    // The setter stores what it is given, even a reversed or out-of-range view, and IsValid does
    // the judging. Whoever reads the range has to ask it first; a new pattern starts out invalid.
    void viewRange() {
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, valid);
        SingPattern pattern(0, 1920);
        QVERIFY(!pattern.GetViewRange().IsValid());
        pattern.SetViewRange(left, right, low, high);
        QCOMPARE(pattern.GetViewRange().start_tick, left);
        QCOMPARE(pattern.GetViewRange().high_pitch, high);
        QCOMPARE(pattern.GetViewRange().IsValid(), valid);
    }

    // The pattern has samples 0 to 100. Values falling outside are dropped, not shifted: from -4,
    // ten values cover -4 to 5, and the six for 0 to 5 are written. The list must not grow, and a
    // call that writes nothing must leave the dirty flag down.
    void curveValuesStayInsideThePattern_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("written");
        QTest::newRow("inside") << 10 << 5 << 5;
        QTest::newRow("past the end") << 98 << 10 << 3;  // ticks 98, 99, 100
        QTest::newRow("before the start") << -4 << 10 << 6;
        QTest::newRow("wholly outside") << 200 << 10 << 0;
        QTest::newRow("wider than the pattern") << -10 << 300 << 101;
    }
    void curveValuesStayInsideThePattern() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, written);
        SingPattern pattern(0, 100);
        pattern.SetChanged(false);
        pattern.TakeDirty();
        QCOMPARE(pattern.SetCurveValues(0, first, QList<float>(count, 61.0f)), written);
        QCOMPARE(pattern.GetCurveList(0).size(), 101);
        QCOMPARE(pattern.GetCurveList(0).count(61.0f), written);
        QCOMPARE(pattern.IsDirty(), written > 0);
        if (written > 0) {
            QCOMPARE(pattern.GetCurveList(0).at(std::max(0, first)), 61.0f);
        }
    }

    // The arguments are pattern, track, engine track and engine pattern id. Equality skips the
    // engine track id, so the hash must skip it too, or equal ids would land in different hash
    // buckets. Ordering looks at the pattern id alone, so two unequal ids can be equivalent to a
    // sorted container, which would keep just one of them.
    void patternIdSemantics() {
        const PatternID a(1, 2, 3, 4);
        QVERIFY(a == PatternID(1, 2, 99, 4));  // the engine track id takes no part
        QVERIFY(a != PatternID(1, 5, 3, 4));
        QVERIFY(a != PatternID(1, 2, 3, 5));
        QVERIFY(!(a < PatternID(1, 7)) && !(PatternID(1, 7) < a));  // ordered by pattern alone
        QVERIFY(PatternID(0, 9) < a);
        QCOMPARE(qHash(a), qHash(PatternID(1, 2, 99, 4)));
        QCOMPARE(std::hash<PatternID>()(a), qHash(a));
        const PatternID named(77);
        QCOMPARE(named.track_id, 0);
        QCOMPARE(named.audio_track_id, -1);
        QCOMPARE(named.audio_pattern_id, -1);
        QCOMPARE(QVariant::fromValue(a).value<PatternID>(), a);
        QCOMPARE(a.ToString(), QStringLiteral("Track id 2, pattern id 1Audio track id 3, audio pattern id 4"));
    }

    void fragmentInfos() {
        SingPattern pattern(0, 1920);
        pattern.SetFragmentInfo(7, 0.0, 1.0, false);
        // Marking an unknown fragment must not create an entry, so the size stays 1; marking 7
        // sets done on the entry already there.
        pattern.MarkFragmentFlag(8);
        QCOMPARE(pattern.GetFragmentInfos().size(), 1);
        pattern.MarkFragmentFlag(7);
        QVERIFY(pattern.GetFragmentInfos().value(7).done);
        pattern.ClearFragmentInfo();
        QVERIFY(pattern.GetFragmentInfos().isEmpty());
    }

    // Every edit that changes what a pattern sings must be seen by the
    // next rendering pass, also when it lands after a pass took the flag.
    void editAfterPassIsSeen_data() {
        QTest::addColumn<int>("edit");
        QTest::newRow("add note") << 0;
        QTest::newRow("remove note") << 1;
        QTest::newRow("singer") << 2;
        QTest::newRow("window start") << 3;
        QTest::newRow("window length") << 4;
        QTest::newRow("position") << 5;
        QTest::newRow("length") << 6;
        QTest::newRow("curve segment") << 7;
        QTest::newRow("changed flag") << 8;
    }
    void editAfterPassIsSeen() {
        QFETCH(int, edit);
        auto work = WorkAt120();
        auto track = std::make_shared<SingTrack>(QString(), QStringLiteral("s"));
        work->AddTrack(track);
        auto pattern = std::make_shared<SingPattern>(0, 1920);
        auto note = std::make_shared<Note>(0, 480, 60);
        pattern->AddNote(note);
        track->AddPattern(pattern);

        // Building the pattern has already raised the flag. Taking it here, and checking that it
        // is then down, makes sure that what is seen later comes from the edit alone.
        QVERIFY(pattern->TakeDirty());  // a pass renders the pattern
        pattern->SetChanged(false);
        QVERIFY(!pattern->TakeDirty());

        switch (edit) {
        case 0: pattern->AddNote(std::make_shared<Note>(480, 480, 62)); break;
        case 1: pattern->RemoveNote(note); break;
        case 2: pattern->SetSingerId(QStringLiteral("t")); break;
        case 3: pattern->SetPlayPos(10); break;
        case 4: pattern->SetPlayDur(900); break;
        case 5: pattern->SetRealPos(960); break;
        case 6: pattern->set_real_dur(3840); break;
        case 7: pattern->SetCurveSegment(std::make_shared<CurveContainer>(4), 0); break;
        case 8: pattern->MarkChanged(); break;
        }
        // Resizing the results must not swallow the edit.
        work->ResetParams();
        QVERIFY(pattern->IsDirty());
        QVERIFY(pattern->TakeDirty());
        QVERIFY(!pattern->IsDirty());
    }

    // A snapshot holds copies of the notes and curves, so later edits to a sample, a key or the
    // length must not show in it. The ids are those of the live notes, which lets results computed
    // from the copies be matched back to them.
    void snapshotIsIndependent() {
        SingPattern pattern(100, 960);
        pattern.SetSingerId(QStringLiteral("s"));
        auto note = std::make_shared<Note>(0, 480, 60);
        pattern.AddNote(note);
        pattern.GetCurveList(0)[5] = 60.0f;
        const auto snapshot = pattern.TakeRenderSnapshot();
        pattern.GetCurveList(0)[5] = 70.0f;
        note->SetKey(72);
        pattern.set_real_dur(100);
        QCOMPARE(snapshot.real_dur, 960);
        QCOMPARE(snapshot.real_pos, 100);
        QCOMPARE(snapshot.singer_id, QStringLiteral("s"));
        QCOMPARE(snapshot.curves.Size(), 961);
        QCOMPARE(snapshot.curves.GetCurve(0)[5], 60.0f);
        QCOMPARE(snapshot.notes.first()->GetKey(), 60);
        QCOMPARE(snapshot.note_ids.first(), note->GetIdentity());
    }

    // Another thread copies the pattern while the UI thread reshapes it.
    void snapshotWhileEditing() {
        auto pattern = std::make_shared<SingPattern>(0, 1920);
        pattern->SetSingerId(QStringLiteral("singer-start"));
        std::atomic<bool> stop{false};
        std::atomic<int> copies{0};
        // The snapshot has to be taken as a whole: if it mixed two states, the curve size would
        // not be real_dur + 1, or notes and ids would differ in number. rfind with position 0
        // tests for a prefix, so a half-written singer name is noticed. That is why the singer is
        // set before the thread starts.
        std::thread reader([&] {
            while (!stop.load()) {
                const auto snapshot = pattern->TakeRenderSnapshot();
                const std::string model = pattern->GetSingerWaveFontId();
                if (snapshot.curves.Size() != snapshot.real_dur + 1 ||
                    snapshot.notes.size() != snapshot.note_ids.size() || model.rfind("singer-", 0) != 0) {
                    // A large negative count reports the failure to the main thread, and the
                    // reader returns at once so that nothing raises it again.
                    copies = -1000000;
                    return;
                }
                ++copies;
            }
        });
        // The length cycles through 1920 to 2520, so the curves are resized over and over under
        // the reader. One note is added in each round and one removed in every third, so
        // GetNote(0) always has a note to return.
        for (int i = 0; i < 3000; ++i) {
            pattern->AddNote(std::make_shared<Note>(i, 10, 60));
            pattern->set_real_dur(1920 + (i % 7) * 100);
            pattern->SetRealPos(i);
            pattern->SetSingerId(QStringLiteral("singer-%1").arg(i));  // the track's singer changes
            if (i % 3 == 0) {
                pattern->RemoveNote(pattern->GetNote(0));
            }
            pattern->SortNotes();
        }
        // The reader uses these locals by reference and must be joined before they go, since
        // destroying a running std::thread ends the program. The loop has no QVERIFY because a
        // failing one returns early and would skip the join.
        stop = true;
        reader.join();
        QVERIFY(copies.load() >= 0);
    }

    // Lyric entry on the UI thread while rendering copies the notes.
    void lyricsWhileSnapshotting() {
        auto pattern = std::make_shared<SingPattern>(0, 1920);
        auto note = std::make_shared<Note>(0, 480, 60);
        note->SetLyric(QStringLiteral("lyric-start"));
        pattern->AddNote(note);
        std::atomic<bool> stop{false};
        // Set once and never reset, so a single bad read among the many snapshots is still
        // reported at the end.
        std::atomic<bool> torn{false};
        std::thread reader([&] {
            while (!stop.load()) {
                const auto snapshot = pattern->TakeRenderSnapshot();
                if (!snapshot.notes.first()->GetLyric().startsWith(QLatin1String("lyric-"))) {
                    torn = true;
                }
            }
        });
        // Both strings on the note are replaced while snapshots copy it, so the setters and the
        // copying have to exclude each other. The note is never removed, which is why the reader
        // can call first() without a check.
        for (int i = 0; i < 200000; ++i) {
            note->SetLyric(QStringLiteral("lyric-%1").arg(i));
            note->SetPronouncing(QString::number(i));
        }
        stop = true;
        reader.join();
        QVERIFY(!torn.load());
    }
};

// The macro defines main, so this source builds into a test program of its own and cannot be
// linked together with another that uses it.
QTEST_APPLESS_MAIN(TestTracksPatterns)
#include "test_tracks_patterns.moc"
