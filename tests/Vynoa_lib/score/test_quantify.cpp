// A singing pattern to a quantified score. The tempo is 120 BPM, so 960 ticks
// are one second and the expected times below are worked out by hand.
#include "ai/engine/score_util.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QtTest>

using namespace vynoa;

namespace {

// 120 BPM is two beats a second, at 480 ticks a beat. It holds only with the tempo that Song sets;
// another tempo there would invalidate the expected seconds in this file.
constexpr int kTicksPerSecond = 960;

// A work with one track and one pattern, wired together and ready for notes. Play window and
// curves can still be changed through `pattern` before Quantify() is called.
struct Song {
    std::shared_ptr<Work> work = std::make_shared<Work>();
    std::shared_ptr<SingTrack> track = std::make_shared<SingTrack>(QString(), QStringLiteral("singer-7"));
    std::shared_ptr<SingPattern> pattern;

    // Both arguments are ticks: where the pattern starts in the song and how long it is. The
    // defaults give 20 s from the song's start, enough room for the notes of the score rows.
    explicit Song(int real_pos = 0, int real_dur = 20 * kTicksPerSecond) {
        pattern = std::make_shared<SingPattern>(real_pos, real_dur);
        pattern->SetSingerId(QStringLiteral("singer-7"));
        work->AddTempo(0, 120.0f);
        // 60 s of song, which comes back as song_end_time_ in patternFieldsAndRelativeTimes().
        work->SetDuration(60 * kTicksPerSecond);
        work->AddTrack(track);
        track->AddPattern(pattern);
    }

    // "start:width:lyric[:status]" in ticks, separated by ';'.
    void AddNotes(const QString& text) {
        for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Empty parts are kept here, unlike in the split on ';', so "480:480:" yields a note
            // with an empty lyric. An item needs at least these three fields, as f[2] is read
            // without a check.
            const QStringList f = item.split(QLatin1Char(':'));
            auto note = std::make_shared<Note>(f[0].toInt(), f[1].toInt(), 60);
            note->SetLyric(f[2]);
            note->SetPronouncing(QString());
            // Without a fourth field the note counts as checked. A row gives another status, such
            // as 4, to have the note skipped.
            note->SetStatus(f.size() > 3 ? f[3].toInt() : Note::kOk);
            pattern->AddNote(note);
        }
    }

    std::shared_ptr<QuantifiedScore> Quantify() const { return QuantifySingPattern(work, pattern); }
};

}  // namespace

// Tests the step from a pattern's notes in ticks to syllables in seconds: which notes are sung,
// when a gap becomes a rest, where long syllables are cut, and how consonants, breaths and curves
// are carried over. Score rows compare the text dump, in which each syllable is [start, end,
// lyric] and a rest has an empty lyric.
class TestQuantify : public QObject {
    Q_OBJECT

private slots:
    void scores_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<int>("playDur");  // 0: the whole pattern
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("dump");

        QTest::newRow("one note") << "480:480:啦" << 0 << 0.5 << "[0.500000, 1.000000, 啦]";
        // The first note ends at 768 ticks, 0.8 s, and the next starts at 1.0 s. The gap stays a
        // separate rest.
        QTest::newRow("gap 0.2 s, onsets 0.5 s apart: rest")
            << "480:288:啦;960:480:呀" << 0 << 0.5
            << "[0.500000, 0.800000, 啦], [0.800000, 1.000000, ], [1.000000, 1.500000, 呀]";
        // The same 0.2 s gap, from 0.55 to 0.75 s, but the onsets are only 240 ticks apart. The
        // first note is stretched over the gap, so the length of the gap alone does not decide.
        QTest::newRow("gap 0.2 s, onsets 0.25 s apart: absorbed")
            << "480:48:啦;720:480:呀" << 0 << 0.5 << "[0.500000, 0.750000, 啦], [0.750000, 1.250000, 呀]";
        QTest::newRow("gap 0.1 s: absorbed")
            << "480:480:啦;1056:480:呀" << 0 << 0.5 << "[0.500000, 1.100000, 啦], [1.100000, 1.600000, 呀]";
        // The "-" note extends the syllable before it to 1920 ticks, 2.0 s. The 0.75 s between the
        // two notes is bridged and gives no rest.
        QTest::newRow("continuation after a gap: one syllable")
            << "480:240:啦;1440:480:-" << 0 << 0.5 << "[0.500000, 2.000000, 啦]";
        // 哈 spans 720 to 816 ticks, wholly within 啦's 480 to 960.
        QTest::newRow("note inside the previous one is dropped")
            << "480:480:啦;720:96:哈;960:480:呀" << 0 << 0.5 << "[0.500000, 1.000000, 啦], [1.000000, 1.500000, 呀]";
        // Each of the first three notes fails for one reason: status 4, an empty lyric, and a
        // width of 40 ticks, about 0.042 s. The score then starts with the remaining note at 1440
        // ticks, 1.5 s.
        QTest::newRow("unchecked, lyricless and too short notes are skipped")
            << "0:480:啦:4;480:480:;960:40:哦;1440:480:呀" << 0 << 1.5 << "[1.500000, 2.000000, 呀]";
        QTest::newRow("a continuation is never the first sung note")
            << "0:480:-;960:480:呀" << 0 << 1.0 << "[1.000000, 1.500000, 呀]";
        // Head and continuation add up to 6720 ticks, 7.0 s. The 0.9 s beyond the 6.1 s cap
        // becomes a rest, so the next note keeps its onset.
        QTest::newRow("7.0 s syllable: cut at 6.1 s, rest before the next")
            << "0:3840:啦;3840:2880:-;6720:480:呀" << 0 << 0.0
            << "[0.000000, 6.100000, 啦], [6.100000, 7.000000, ], [7.000000, 7.500000, 呀]";
        // The 0.9 s cut off and the 0.5 s gap that follows merge into one rest of 1.4 s, not two
        // in a row.
        QTest::newRow("7.0 s syllable before a rest: the rest grows")
            << "0:3840:啦;3840:2880:-;7200:480:呀" << 0 << 0.0
            << "[0.000000, 6.100000, 啦], [6.100000, 7.500000, ], [7.500000, 8.000000, 呀]";
        // 5880 ticks are 6.125 s. The 0.025 s left over is too short for a rest, so the next note
        // starts earlier, at 6.1 s, and keeps its end at 6.625 s.
        QTest::newRow("6.125 s syllable: the next note grows by 0.025 s")
            << "0:5880:啦;5880:480:呀" << 0 << 0.0 << "[0.000000, 6.100000, 啦], [6.100000, 6.625000, 呀]";
        // The window ends at 1152 ticks, 1.2 s, before the second note at 1.5 s. That note is
        // dropped, and so is the rest that would have led to it.
        QTest::newRow("next note beyond the window: trailing rest removed")
            << "480:240:啦;1440:480:呀" << 1152 << 0.5 << "[0.500000, 0.750000, 啦]";
        // The window ends at 0.75 s and the second note at 0.8 s is dropped. The first is still
        // stretched to 0.8 s, so a short gap is absorbed even when the note after it is not sung.
        QTest::newRow("next note beyond the window: absorbed gap stays")
            << "480:240:啦;768:480:呀" << 720 << 0.5 << "[0.500000, 0.800000, 啦]";
        // The window end is inclusive for onsets: 768 ticks is both the end and the second note's
        // start. That note also keeps its full width, to 1248 ticks, 1.3 s.
        QTest::newRow("a note starting at the window end is still sung")
            << "480:240:啦;768:480:呀" << 768 << 0.5 << "[0.500000, 0.800000, 啦], [0.800000, 1.300000, 呀]";
        // Ticks read from a project file may be anything: no sum may wrap.
        QTest::newRow("a note reaching past the int range is capped at 6.1 s")
            << "480:2147483647:啦" << 0 << 0.5 << "[0.500000, 6.600000, 啦]";
    }

    void scores() {
        QFETCH(QString, notes);
        QFETCH(int, playDur);
        QFETCH(double, start);
        QFETCH(QString, dump);
        Song song;
        // A row with 0 leaves the pattern's own play window untouched.
        if (playDur > 0) {
            song.pattern->SetPlayDur(playDur);
        }
        song.AddNotes(notes);
        const auto score = song.Quantify();
        QVERIFY(score);
        QCOMPARE(score->start_time_, start);
        QCOMPARE(QString::fromStdString(score->DumpText()), dump);
        // Holds for each row above: a score starts and ends with singing. Silence around it is
        // added later, when fragments become features.
        QVERIFY(!score->syllables_.first()->IsRest());
        QVERIFY(!score->syllables_.last()->IsRest());
    }

    // A pattern without a singable note in its window gives an empty score that still names its
    // pattern, not a null result. Callers have to check syllables_ and curves_ before using them.
    void notesOutsideTheWindowGiveAnEmptyScore() {
        Song song;
        song.pattern->SetPlayPos(0);
        song.pattern->SetPlayDur(480);
        song.AddNotes(QStringLiteral("960:480:啦;1440:480:呀"));
        const auto score = song.Quantify();
        QVERIFY(score);
        QVERIFY(score->syllables_.isEmpty());
        QVERIFY(!score->curves_);
        QCOMPARE(score->pattern_id_, song.pattern->GetPatternId());
    }

    void notAPatternOfNotes() {
        Song song;
        // Null comes back only for missing input here, in contrast to the empty score above.
        QVERIFY(!QuantifySingPattern(nullptr, song.pattern));
        QVERIFY(!QuantifySingPattern(song.work, nullptr));
    }

    void patternFieldsAndRelativeTimes() {
        Song song(960, 4800);
        song.AddNotes(QStringLiteral("480:480:啦"));
        const auto score = song.Quantify();
        QVERIFY(score);
        QCOMPARE(score->start_time_, 0.5);  // relative to the pattern start at 1.0 s
        QCOMPARE(score->pattern_start_time_, 1.0);
        QCOMPARE(score->song_end_time_, 60.0);
        QCOMPARE(score->real_pos_, 960);
        QCOMPARE(score->real_dur_, 4800);
        QCOMPARE(score->phone_align_font_id_, std::string("singer-7"));
        QCOMPARE(score->wave_font_name_, std::string("singer-7"));
        QVERIFY(score->spare_font_id_.empty());
        QCOMPARE(score->syllables_.first()->notes_.first()->note_, song.pattern->GetNote(0)->GetIdentity());
    }

    // The first note's consonant (user length in ticks) and breath, after the
    // notes that precede it.
    void consonantAndBreath_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<int>("consonantTicks");
        QTest::addColumn<int>("breathTicks");
        QTest::addColumn<double>("consonant");
        QTest::addColumn<double>("breath");

        // The note starts at 0.8 s, and 0.045 s of the time before it stays free of the consonant:
        // 0.8 - 0.045 = 0.755. The next two rows follow the same sum with 0.3 s of rest and 0.05 s
        // of note before it.
        QTest::newRow("1.0 s consonant capped at 0.755 s") << "" << 960 << 0 << 0.755 << 0.0;
        QTest::newRow("after a 0.3 s rest: 0.255 s") << "0:480:啦" << 960 << 0 << 0.255 << 0.0;
        QTest::newRow("after a 0.05 s note: 0.005 s") << "720:48:啦" << 960 << 0 << 0.005 << 0.0;
        QTest::newRow("short consonant kept") << "" << 96 << 0 << 0.1 << 0.0;
        QTest::newRow("breath 0.3 s") << "" << 0 << 288 << 0.0 << 0.3;
        // A negative breath length is read as no breath and must not become a negative time.
        QTest::newRow("removed breath (-1) is none") << "" << 0 << -1 << 0.0 << 0.0;
    }

    void consonantAndBreath() {
        QFETCH(QString, notes);
        QFETCH(int, consonantTicks);
        QFETCH(int, breathTicks);
        QFETCH(double, consonant);
        QFETCH(double, breath);
        Song song;
        song.AddNotes(notes);
        // The note under test starts at 0.8 s.
        auto note = std::make_shared<Note>(768, 480, 60);
        note->SetLyric(QStringLiteral("呀"));
        note->SetStatus(Note::kOk);
        note->SetUserConsonantLen(consonantTicks);
        note->SetComputedConsonantLen(200);  // never used
        note->SetUserSpLen(breathTicks);
        song.pattern->AddNote(note);
        const auto score = song.Quantify();
        QVERIFY(score);
        // The note under test is the last one in the pattern, so its syllable is the last whatever
        // notes the row puts before it.
        const auto& head = score->syllables_.last()->notes_.first();
        QCOMPARE(head->lyric_, QStringLiteral("呀"));
        // The limits are differences of times and carry rounding noise. An absolute tolerance also
        // works for the rows that expect 0.0, where QCOMPARE's relative one would not.
        QVERIFY(qAbs(head->consonant_len_ - consonant) < 1e-9);
        QVERIFY(qAbs(head->breath_len_ - breath) < 1e-9);
    }

    void keyIsCappedAt95() {
        // Only the upper end is limited: 100 becomes 95, while -3 passes unchanged.
        QCOMPARE(QuantifiedNote(100, 1.0, QStringLiteral("啦"), QString()).key_, 95);
        QCOMPARE(QuantifiedNote(-3, 1.0, QStringLiteral("啦"), QString()).key_, -3);
        QVERIFY(MakeRestNote(0.5)->IsRest());
    }

    // Curves are sampled every 5 ms from 0.8 s before the first sung note to
    // 0.3 s after the score's end; pitch in Hz.
    void curvesResampled() {
        Song song;
        song.AddNotes(QStringLiteral("480:480:啦"));
        // The curve list is indexed by tick, so 480 is the note's onset at 0.5 s. The value 69.5
        // is expected as 440 Hz below, which is key 69, so stored pitch lies half a semitone above
        // the key number.
        song.pattern->GetCurveList(kCurvePitch)[480] = 69.5f;
        song.pattern->GetCurveList(kCurvePower)[480] = 0.25f;
        const auto score = song.Quantify();
        QVERIFY(score && score->curves_);
        // 0.5 - 0.8 = -0.3 s: the curves may start before the pattern does.
        QCOMPARE(score->GetCurveStartTime(), -0.3);
        QCOMPARE(score->GetEndTime(), 1.3);
        // From -0.3 to 1.3 s are 1.6 / 0.005 = 320 steps, thus 321 samples, give or take one for
        // rounding.
        QVERIFY(qAbs(score->curves_->Size() - 321) <= 1);
        QCOMPARE(score->GetCurve(kCurvePitch)[160], 440.0f);  // -0.3 + 160 * 0.005 = 0.5 s
        QCOMPARE(score->GetCurve(kCurvePower)[160], 0.25f);
        // A sample without an edited pitch stays at -1 and is not converted to Hz.
        QCOMPARE(score->GetCurve(kCurvePitch)[0], -1.0f);
    }

    void dumpOfAnEmptyScoreIsEmpty() {
        QuantifiedScore score;
        QVERIFY(score.DumpText().empty());
        // Reading a curve from a score that has none gives an empty list, so no null check is
        // needed before the call.
        QCOMPARE(score.GetCurve(0).size(), 0);
        QCOMPARE(score.pattern_id_.audio_track_id, -1);
    }
};

QTEST_APPLESS_MAIN(TestQuantify)
#include "test_quantify.moc"
