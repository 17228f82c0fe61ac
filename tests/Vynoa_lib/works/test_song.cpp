/*
 * Checks the song logic of Work on small hand-built songs: note statuses, computed breaths, time
 * ranges, track lookup, mute and solo, curve flags and defaults. The breath tests depend on an
 * order of calls: CheckPatternNotes first gives the notes their status, then ResetComputedSpLens
 * computes breaths, and a note that was not checked gets 0. Expected values are in ticks, 960 a
 * second at 120 BPM and 480 at 60 BPM. Note starts and the play window count from the pattern's
 * real position, while song times also include that position.
 */
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

#include <QtTest>

#include <cfloat>

using namespace vynoa;

namespace {

// One singing track with one pattern. The window between play_pos and play_pos + play_dur is the
// audible part, in ticks from the pattern start.
struct Song {
    std::shared_ptr<Work> work = std::make_shared<Work>();
    std::shared_ptr<SingTrack> track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QStringLiteral("s"));
    std::shared_ptr<SingPattern> pattern;

    // 120 BPM (960 ticks a second); one pattern with the given geometry.
    Song(int real_pos = 0, int real_dur = 19200, int play_pos = 0, int play_dur = 19200) {
        work->AddTempo(0, 120.0f);
        work->AddBeat(0, 4, 4);
        work->SetDuration(115200);
        work->AddTrack(track);
        pattern = std::make_shared<SingPattern>(QString(), real_pos, real_dur, play_pos, play_dur);
        track->AddPattern(pattern);
    }
    // Leaves the note unchecked; tests that need a status or a breath call CheckPatternNotes after
    // adding.
    std::shared_ptr<Note> Add(int start, int width, int key = 60) {
        auto note = std::make_shared<Note>(start, width, key);
        pattern->AddNote(note);
        return note;
    }
};

}  // namespace

class TestSong : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of each limit: keys 25 to 95 pass, as do widths of 48 to 5760
    // ticks (0.05 s to 6 s).
    void singleNoteCheck_data() {
        QTest::addColumn<int>("realPos");
        QTest::addColumn<int>("playPos");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << 0 << 0 << 0 << 480 << 60 << int(Note::kOk);
        QTest::newRow("lowest key") << 0 << 0 << 0 << 480 << 25 << int(Note::kOk);
        QTest::newRow("highest key") << 0 << 0 << 0 << 480 << 95 << int(Note::kOk);
        QTest::newRow("key too low") << 0 << 0 << 0 << 480 << 24 << int(Note::kBadKey);
        QTest::newRow("key too high") << 0 << 0 << 0 << 480 << 96 << int(Note::kBadKey);
        QTest::newRow("0.05 s") << 0 << 0 << 0 << 48 << 60 << int(Note::kOk);
        QTest::newRow("too short") << 0 << 0 << 0 << 47 << 60 << int(Note::kBadLength);
        QTest::newRow("6 s") << 0 << 0 << 0 << 5760 << 60 << int(Note::kOk);
        QTest::newRow("too long") << 0 << 0 << 0 << 5761 << 60 << int(Note::kBadLength);
        QTest::newRow("before the window") << 0 << 100 << 0 << 480 << 60 << int(Note::kOutsideWindow);
        // The note ends at 18800 + 480 = 19280, past the window's end at 19200, though it starts
        // inside.
        QTest::newRow("past the window") << 0 << 0 << 18800 << 480 << 60 << int(Note::kOutsideWindow);
        QTest::newRow("key wins over window") << 0 << 100 << 0 << 480 << 99 << int(Note::kBadKey);
        // Lengths in seconds must not depend on where the pattern lies.
        QTest::newRow("0.05 s later in the song") << 1000 << 0 << 0 << 48 << 60 << int(Note::kOk);
        QTest::newRow("6 s later in the song") << 1000 << 0 << 7 << 5760 << 60 << int(Note::kOk);
        QTest::newRow("too short later in the song") << 1000 << 0 << 7 << 47 << 60 << int(Note::kBadLength);
    }
    void singleNoteCheck() {
        QFETCH(int, realPos);
        QFETCH(int, playPos);
        QFETCH(int, start);
        QFETCH(int, width);
        QFETCH(int, key);
        QFETCH(int, status);
        // Shortening the window by playPos keeps its end at tick 19200, so only its start varies
        // between the rows.
        Song song(realPos, 19200, playPos, 19200 - playPos);
        auto note = song.Add(start, width, key);
        song.work->CheckPatternNotes(song.pattern);
        QCOMPARE(note->GetStatus(), status);
    }

    // An overlap marks both notes and replaces an earlier verdict, as with d's bad key. Notes that
    // merely touch are fine: b ends at 880, where c starts.
    void overlapMarksBoth() {
        Song song;
        auto a = song.Add(0, 480);
        auto b = song.Add(400, 480);
        auto c = song.Add(880, 480);
        auto d = song.Add(1360, 480, 10);  // bad key...
        auto e = song.Add(1500, 480);      // ...and then overlapped
        song.work->CheckPatternNotes(song.pattern);
        QCOMPARE(a->GetStatus(), int(Note::kOverlap));
        QCOMPARE(b->GetStatus(), int(Note::kOverlap));
        QCOMPARE(c->GetStatus(), int(Note::kOk));
        QCOMPARE(d->GetStatus(), int(Note::kOverlap));
        QCOMPARE(e->GetStatus(), int(Note::kOverlap));
        // A null pattern must be accepted; getting past the call is the whole check.
        song.work->CheckPatternNotes(nullptr);
    }

    // Each note has to be compared with the latest end so far, not with its predecessor's end. The
    // short note ends at 200, so against it alone the third, at 1000, would pass, although the
    // first runs to 2000.
    void overlapCountsTheLatestEnd() {
        Song song;
        auto longNote = song.Add(0, 2000);
        auto shortNote = song.Add(100, 100);
        auto third = song.Add(1000, 480);  // inside the first note's span
        song.work->CheckPatternNotes(song.pattern);
        QCOMPARE(longNote->GetStatus(), int(Note::kOverlap));
        QCOMPARE(shortNote->GetStatus(), int(Note::kOverlap));
        QCOMPARE(third->GetStatus(), int(Note::kOverlap));
    }

    // A breath fills the gap before a note up to 0.8 s (768 ticks); a gap of 0.25 s is too small
    // for one. Any user value other than 0, including -1, leaves the computed breath at 0.
    void breaths_data() {
        QTest::addColumn<int>("firstStart");  // ticks after the audible start
        QTest::addColumn<int>("userSp");
        QTest::addColumn<int>("firstBreath");
        QTest::newRow("1 s gap gives 0.8 s") << 960 << 0 << 768;
        QTest::newRow("0.5 s gap gives all of it") << 480 << 0 << 480;
        QTest::newRow("0.3 s gap is enough") << 288 << 0 << 288;
        QTest::newRow("0.25 s gap gives none") << 240 << 0 << 0;
        QTest::newRow("user breath keeps computed at 0") << 960 << 100 << 0;
        QTest::newRow("removed breath keeps computed at 0") << 960 << -1 << 0;
    }
    void breaths() {
        QFETCH(int, firstStart);
        QFETCH(int, userSp);
        QFETCH(int, firstBreath);
        // Nonzero real and play positions make sure the first gap is measured from the audible
        // start at 480, not from the pattern start or the song start.
        Song song(960, 19200, 480, 18000);
        auto first = song.Add(480 + firstStart, 480);
        first->SetUserSpLen(userSp);
        auto second = song.Add(480 + firstStart + 480 + 480, 480);  // 0.5 s after the first ends
        auto third = song.Add(480 + firstStart + 480 + 480 + 480, 480);  // no gap
        song.work->CheckPatternNotes(song.pattern);
        song.work->ResetComputedSpLens();
        QCOMPARE(first->GetComputedSpLen(), firstBreath);
        QCOMPARE(second->GetComputedSpLen(), 480);
        QCOMPARE(third->GetComputedSpLen(), 0);
    }

    // A recount after any edit of what the breaths are computed from gives
    // what a first count of the edited song gives; a curve edit changes
    // nothing. Notes a (1 s after the start), b (0.5 s after a) and c (right
    // after b), all checked; -1 where a note is no longer in the pattern.
    void breathsFollowTimingEdits_data() {
        // The first count gives 768, 480, 0. Removing b, for instance, opens a gap of 2400 - 1440
        // = 960 ticks before c, which is 1 s and so gives 768.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QList<int>>("breaths");
        QTest::newRow("curve edit") << "curve" << QList<int>{768, 480, 0};
        QTest::newRow("note moved") << "move" << QList<int>{768, 480, 288};
        QTest::newRow("note widened") << "widen" << QList<int>{768, 0, 0};
        QTest::newRow("user breath") << "user breath" << QList<int>{768, 0, 0};
        QTest::newRow("computed breath overwritten") << "overwrite" << QList<int>{768, 480, 0};
        QTest::newRow("note removed") << "remove" << QList<int>{768, -1, 768};
        QTest::newRow("note added and sorted") << "add" << QList<int>{480, 480, 0};
        // The bad key costs a its own breath, but its end still bounds the gap: b keeps 480
        // instead of the 768 it would get if a were passed over.
        QTest::newRow("key out of range") << "key" << QList<int>{0, 480, 0};
        QTest::newRow("window start moved") << "window" << QList<int>{480, 480, 0};
        // At 60 BPM the gaps of 960 and 480 ticks last 2 s and 1 s. Both are cut to 0.8 s, which
        // is now 384 ticks.
        QTest::newRow("pattern moved over a tempo change") << "real pos" << QList<int>{384, 384, 0};
        QTest::newRow("tempo changed") << "tempo" << QList<int>{384, 384, 0};
        // The mark lies at the end of a, so the gap before a keeps the old tempo and 768, while
        // the one before b becomes 1 s long and gives 384.
        QTest::newRow("tempo mark added") << "tempo mark" << QList<int>{768, 384, 0};
        QTest::newRow("pattern replaced") << "replace" << QList<int>{768, 480, 0};
        QTest::newRow("track inserted before, note moved") << "insert track" << QList<int>{768, 480, 288};
    }
    void breathsFollowTimingEdits() {
        QFETCH(QString, edit);
        QFETCH(QList<int>, breaths);
        Song song;
        auto a = song.Add(960, 480);
        auto b = song.Add(1920, 480);
        auto c = song.Add(2400, 480);
        song.work->CheckPatternNotes(song.pattern);
        song.work->ResetComputedSpLens();
        // This first count matters: the edits below have to be noticed by a recount, not by a
        // count that starts from nothing.
        QCOMPARE((QList<int>{a->GetComputedSpLen(), b->GetComputedSpLen(), c->GetComputedSpLen()}),
                 (QList<int>{768, 480, 0}));

        if (edit == "curve") {
            song.pattern->SetCurveValues(0, 0, QList<float>(4000, 62.0f));
        } else if (edit == "move") {
            c->SetStart(2688);  // 0.3 s after b
        } else if (edit == "widen") {
            a->SetWidth(720);  // b follows 0.25 s after
        } else if (edit == "user breath") {
            b->SetUserSpLen(100);
        } else if (edit == "overwrite") {
            // Nothing the breath depends on has changed, only the result itself; the recount must
            // still put 0 back.
            c->SetComputedSpLen(55);
        } else if (edit == "remove") {
            QVERIFY(song.pattern->RemoveNote(b));
        } else if (edit == "add") {
            song.Add(0, 480);  // a now follows 0.5 s after it
            song.pattern->SortNotes();
        } else if (edit == "key") {
            a->SetKey(100);
        } else if (edit == "window") {
            song.pattern->SetPlayPos(480);
        } else if (edit == "real pos") {
            QVERIFY(song.work->AddTempo(19200, 60.0f));
            song.work->ResetComputedSpLens();  // the tempo mark alone changes nothing here
            // With the tempo mark already counted, the new position is the only edit the last
            // recount has to notice.
            song.pattern->SetRealPos(19200);
        } else if (edit == "tempo") {
            QVERIFY(song.work->ModifyTempo(0, 60.0f));
        } else if (edit == "tempo mark") {
            QVERIFY(song.work->AddTempo(1440, 60.0f));  // where a ends
        } else if (edit == "insert track") {
            // The pattern is found after another one now.
            auto first = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QStringLiteral("s"));
            auto pattern = std::make_shared<SingPattern>(QString(), 0, 19200, 0, 19200);
            pattern->AddNote(std::make_shared<Note>(960, 480, 60));
            first->AddPattern(pattern);
            song.work->InsertTrack(0, first);
            song.work->CheckPatternNotes(pattern);
            // An edit in the second pattern, after a pattern was put ahead of it; anything
            // remembered by position would now belong to the wrong one.
            c->SetStart(2688);
        } else if (edit == "replace") {
            // Another pattern in the place of the first, maybe at its address.
            QVERIFY(song.track->RemovePattern(song.pattern));
            // The test's own references go before the new objects are made, so the old memory can
            // be reused and an address alone cannot tell the two patterns apart.
            song.pattern.reset();
            a.reset();
            b.reset();
            c.reset();
            song.pattern = std::make_shared<SingPattern>(QString(), 0, 19200, 0, 19200);
            song.track->AddPattern(song.pattern);
            a = song.Add(960, 480);
            b = song.Add(1920, 480);
            c = song.Add(2400, 480);
        }
        // Checking comes first because edits such as the bad key or a fresh pattern change
        // statuses, and the breaths depend on those.
        song.work->CheckPatternNotes(song.pattern);
        song.work->ResetComputedSpLens();
        const QList<std::shared_ptr<Note>> notes{a, b, c};
        for (int i = 0; i < notes.size(); ++i) {
            // A removed note is no longer reached by the recount, so its old value says nothing.
            if (breaths[i] >= 0) {
                QCOMPARE(notes[i]->GetComputedSpLen(), breaths[i]);
            }
        }
    }

    void uncheckedNotesGetNoBreath() {
        Song song;
        auto note = song.Add(960, 480);
        // A stale value, so that the 0 below proves a write and not just an untouched default.
        note->SetComputedSpLen(55);
        song.work->ResetComputedSpLens();  // status 4: not checked
        QCOMPARE(note->GetComputedSpLen(), 0);
    }

    void songEnd() {
        Song song(960, 19200, 0, 19200);
        // 115200 ticks / 960 = 120 s.
        QCOMPARE(song.work->GetSongEndTime(), 120.0);  // no notes: the duration
        song.Add(0, 480);
        song.Add(1440, 480);
        // The last note ends at 960 + 1920; one quarter later is 3360 ticks.
        QCOMPARE(song.work->GetSongEndTime(), 3.5);
        auto other = std::make_shared<SingPattern>(0, 1920);
        // The note lies beyond its pattern's 1920 ticks and still counts: 4800 plus a quarter of
        // 480 is 5280 ticks, or 5.5 s.
        other->AddNote(std::make_shared<Note>(4000, 800, 60));
        song.track->AddPattern(other);
        QCOMPARE(song.work->GetSongEndTime(), 5.5);
    }

    void patternTimeRange() {
        Work empty;
        const auto none = empty.GetPatternTimeRange();
        // With no patterns the start is above the end, so callers have to expect an inverted
        // range.
        QCOMPARE(none.first, DBL_MAX);
        QCOMPARE(none.second, 0.0);

        Song song(960, 1920, 480, 960);  // audible 1440..2400
        auto audioTrack = std::make_shared<AudioTrack>();
        song.work->AddTrack(audioTrack);
        audioTrack->AddPattern(std::make_shared<AudioPattern>(QStringLiteral("/x.wav"), QString(), 4800, 960, 0, 960));
        const auto range = song.work->GetPatternTimeRange();
        // The range follows the audible windows, not the real extents: it starts at 1440 / 960 =
        // 1.5 s, where the real position would give 1.0. The end comes from the audio pattern,
        // (4800 + 960) / 960 = 6.0 s.
        QCOMPARE(range.first, 1.5);
        QCOMPARE(range.second, 6.0);
    }

    // Once a track is soloed, solo alone decides and mute is ignored; mute counts only while no
    // track is soloed.
    void soloAndMute_data() {
        QTest::addColumn<bool>("mute");
        QTest::addColumn<bool>("solo");
        QTest::addColumn<bool>("otherSolo");
        QTest::addColumn<bool>("silent");
        QTest::newRow("plain") << false << false << false << false;
        QTest::newRow("muted") << true << false << false << true;
        QTest::newRow("muted and soloed") << true << true << false << false;
        QTest::newRow("another soloed") << false << false << true << true;
        QTest::newRow("both soloed") << false << true << true << false;
    }
    void soloAndMute() {
        QFETCH(bool, mute);
        QFETCH(bool, solo);
        QFETCH(bool, otherSolo);
        QFETCH(bool, silent);
        Work work;
        auto track = std::make_shared<SingTrack>();
        auto other = std::make_shared<AudioTrack>();
        work.AddTrack(track);
        work.AddTrack(other);
        track->SetMute(mute);
        track->SetSolo(solo);
        other->SetSolo(otherSolo);
        QCOMPARE(work.IsTrackSilent(track), silent);
        QVERIFY(!work.IsTrackSilent(nullptr));
    }

    void trackList() {
        Work work;
        auto a = std::make_shared<SingTrack>();
        auto b = std::make_shared<AudioTrack>();
        auto c = std::make_shared<SingTrack>();
        work.AddTrack(a);
        work.AddTrack(b);
        // The order is now c, a, b, which the index checks below rely on.
        work.InsertTrack(0, c);
        QCOMPARE(work.IndexOfTrack(a), 1);
        QCOMPARE(work.GetSingTracks().size(), 2);
        QCOMPARE(work.GetTrackById(b->GetIdentity()), std::shared_ptr<Track>(b));
        QCOMPARE(work.GetTrackById(1), std::shared_ptr<Track>());
        // The expected message has to be announced before the call that logs it, and QtTest fails
        // the test if it never arrives.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("get track invalid index: .*-1"));
        QCOMPARE(work.GetTrack(-1), std::shared_ptr<Track>());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("get track invalid index: .*3"));
        // Index 3 is one past the last of three tracks.
        QCOMPARE(work.GetTrack(3), std::shared_ptr<Track>());
        QCOMPARE(work.TakeTrackAt(0), std::shared_ptr<Track>(c));
        QVERIFY(work.RemoveTrack(a));
        // A second removal finds nothing and reports false; with c taken and a removed, only b is
        // left.
        QVERIFY(!work.RemoveTrack(a));
        QCOMPARE(work.GetTrackCount(), 1);
    }

    void singPatternsAndIds() {
        Song song;
        auto audioTrack = std::make_shared<AudioTrack>();
        song.work->AddTrack(audioTrack);
        auto audio = std::make_shared<AudioPattern>(QStringLiteral("/x.wav"), QString(), 0, 960, 0, 960);
        audioTrack->AddPattern(audio);
        const QList<std::shared_ptr<SingPattern>> sing = song.work->GetAllSingPatterns();
        QCOMPARE(sing.size(), 1);
        QCOMPARE(sing.first(), song.pattern);
        const QList<PatternID> ids = song.work->GetAllPatternIds();
        QCOMPARE(ids.size(), 2);
        // Ids come in track order, singing and audio patterns together, so the audio pattern of
        // the second track is at index 1.
        QCOMPARE(ids.at(1), audio->GetPatternId());
    }

    void curveAdjustedFlags() {
        Song song;
        QVERIFY(!song.work->IsCurveAdjusted(0));
        // Changing a value through the list is enough for curve 2 to count as adjusted; no flag is
        // set. Curve 1 below takes the other way, by flag alone with its values untouched.
        song.pattern->GetCurveList(2)[10] = 1.2f;
        QVERIFY(!song.work->IsCurveAdjusted(0));
        QVERIFY(!song.work->IsCurveAdjusted(1));
        QVERIFY(song.work->IsCurveAdjusted(2));
        song.work->SetCurveAdjusted(1, true);
        QVERIFY(song.work->IsCurveAdjusted(1));
        QVERIFY(!song.work->IsCurveAdjusted(5));
    }

    void settings() {
        Work work;
        QCOMPARE(work.GetWorkId(), -1);
        QCOMPARE(work.GetPianoCells(), 8);
        QVERIFY(work.IsOpenAdsorb());
        QVERIFY(!work.IsTriplets());
        QCOMPARE(work.GetMaster().GetVolume(), 1.0f);
        QVERIFY(work.GetVersion().isNull());
        work.SetProjectFilePath(QStringLiteral("/tmp/a/b.vynp3"));
        // The path comes back with the platform's separators, so the expected text is converted
        // too; comparing with the literal would fail on Windows.
        QCOMPARE(work.GetProjectFilePath(), QDir::toNativeSeparators(QStringLiteral("/tmp/a/b.vynp3")));
        work.Dump();
    }
};

// Creates no application object, so these tests must not use anything that needs an event loop or
// a GUI.
QTEST_APPLESS_MAIN(TestSong)
#include "test_song.moc"
