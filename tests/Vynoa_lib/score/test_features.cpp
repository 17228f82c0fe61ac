// Fragments to fragment features: lead-in, silence, short-pause and rest
// syllables, note frames on the 200-per-second grid, phone ids, curve slices
// and fade windows. Frames below are worked out by hand.
#include "ScoreNotation.h"

#include "ai/engine/split_util.h"
#include "util/pinyin/pinyin_util.h"
#include "ai/engine/score_util.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QFile>
#include <QtTest>

#include <gflags/gflags.h>

using namespace vynoa;

namespace {

// Per syllable "<ids>@frame:pitch,...": silence, short-pause and rest
// syllables show their one phone id, sung ones "S" (with "c<frames>" for a
// consonant). Features are joined with " / ".
QString Describe(const QList<std::shared_ptr<FragmentFeature>>& features) {
    // Notes are written as start frame and pitch, so one string compares order, timing and key
    // together. A wrong frame in one syllable fails the row with the whole text shown.
    QStringList out;
    for (const auto& feature : features) {
        QStringList syllables;
        for (const auto& s : feature->syllables) {
            // The count of phone ids tells the kinds apart: one id is printed as it is (3 for
            // silence or rest, 4 for a short pause in the rows below), while a sung syllable
            // carries three and is shortened to S. Its actual ids are tested in phoneIds().
            QString text = s->phoneIds.size() == 1 ? QString::number(s->phoneIds.first()) : QStringLiteral("S");
            if (s->consonant_duration != 0) {
                text += QStringLiteral("c%1").arg(s->consonant_duration);
            }
            QStringList notes;
            for (const auto& n : s->notes) {
                notes << QStringLiteral("%1:%2").arg(n->startFrameIndex).arg(n->pitch);
            }
            syllables << text + QLatin1Char('@') + notes.join(QLatin1Char(','));
        }
        out << syllables.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" / "));
}

// Runs the two steps under test in order: cut the score into fragments, then turn each fragment
// into a feature. The same score goes to both steps, since fragments alone do not carry the
// score-wide fields.
QList<std::shared_ptr<FragmentFeature>> Features(const std::shared_ptr<QuantifiedScore>& score,
                                                 QList<std::shared_ptr<QuantifiedFragment>>* fragments = nullptr) {
    const auto split = SplitQuantifiedScore(score);
    // The copied list shares its fragment objects with `split`, and the conversion below still
    // works on them. The caller therefore sees the fragments as they are after the conversion,
    // which curveSliceAndFrames() relies on when it finds their curves gone.
    if (fragments) {
        *fragments = split;
    }
    return SplitToFragmentFeatures(score, split);
}

// Brings the three ids of a dictionary lookup into the list type that a syllable's phoneIds has,
// so that QCOMPARE can take both.
QList<int> Ids(const PhoneIds& ids) {
    return {ids[0], ids[1], ids[2]};
}

}  // namespace

// Most tests write a score in the short notation, pass it through Features() and compare frames or
// fields. Two tests start one stage earlier, from a pattern run through QuantifySingPattern, to
// cover real note timing. Frame numbers are seconds times 200, counted from the start of the
// pattern, so they may be negative.
class TestFeatures : public QObject {
    Q_OBJECT

private slots:
    // The phone map, the phone set and the pinyin dictionary have to be loaded before a lyric can
    // become phone ids. A failure here makes Qt Test skip the remaining tests instead of reporting
    // wrong ids in each.
    void initTestCase() {
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        QVERIFY(LoadPhoneMap(&map_file));
        QVERIFY(LoadPhoneSet(&set_file));
        QVERIFY(LoadPinyinDictionary());
        // "la" is also what unreadable lyrics fall back to, so it has to resolve to a real id
        // before the other tests mean anything.
        QVERIFY(PinyinToPhoneIds(QStringLiteral("la"))[0] != 0);
    }

    // The flag is a process-wide global that syllables() changes for each row. Qt Test calls
    // cleanup() after each row and each test function, so a row with 0.5 or 0.2 cannot leak into
    // the next test.
    void cleanup() { FLAGS_min_insert_breath_in_sec = 0.3; }

    void syllables_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("score");
        QTest::addColumn<double>("breathFlag");
        QTest::addColumn<QString>("expected");

        // The note starts at 1.0 * 200 = 200 and ends at 1.5 s, frame 300, where the trailing
        // silence begins. The leading silence starts 0.8 s earlier: (1.0 - 0.8) * 200 = 40.
        QTest::newRow("one note at 1.0 s: leading silence at frame 40")
            << 1.0 << "啦0.5" << 0.3 << "3@40:0 S@200:60 3@300:0";
        // 0.3 - 0.8 = -0.5 s gives frame -100: the lead-in is not shortened to stay at or after
        // zero.
        QTest::newRow("first note at 0.3 s: negative frames") << 0.3 << "啦0.5" << 0.3 << "3@-100:0 S@60:60 3@160:0";
        QTest::newRow("continuation adds a note, no phone")
            << 1.0 << "啦1k62+0.5" << 0.3 << "3@40:0 S@200:62,400:62 3@500:0";
        QTest::newRow("mid-fragment rest") << 1.0 << "啦1 _0.5 呀1k64" << 0.3
                                           << "3@40:0 S@200:60 3@400:0 S@500:64 3@700:0";
        // 0.05 s * 200 = 10 frames of consonant. The syllable's start stays at 400, so the
        // consonant length is carried beside the onset and does not move it.
        QTest::newRow("consonant in frames") << 1.0 << "啦1 呀1c0.05" << 0.3 << "3@40:0 S@200:60 Sc10@400:60 3@600:0";
        // The pause takes its time from the end of the syllable before: 2.0 - 0.5 = 1.5 s, frame
        // 300. The sung onset at 400 does not move.
        QTest::newRow("breath 0.5 s after a 1.0 s syllable: short pause")
            << 1.0 << "啦1 呀1b0.5" << 0.3 << "3@40:0 S@200:60 4@300:0 S@400:60 3@600:0";
        // The rest runs from 2.0 to 2.55 s and is long enough to hold the breath. It changes its
        // id from 3 to 4 but keeps its own start at 400; it is not split at 2.05 s, frame 410.
        QTest::newRow("breath 0.5 s after a 0.55 s rest: the rest becomes a pause")
            << 1.0 << "啦1 _0.55 呀1b0.5" << 0.3 << "3@40:0 S@200:60 4@400:0 S@510:60 3@710:0";
        // A rest shorter than the breath keeps id 3, and no pause is cut out of the syllable
        // before it either.
        QTest::newRow("breath 0.5 s after a 0.2 s rest: nothing")
            << 1.0 << "啦1 _0.2 呀1b0.5" << 0.3 << "3@40:0 S@200:60 3@400:0 S@440:60 3@640:0";
        // Exactly 0.3 s is not enough; the breath has to be longer than the threshold.
        QTest::newRow("breath 0.3 s: nothing") << 1.0 << "啦1 呀1b0.3" << 0.3 << "3@40:0 S@200:60 S@400:60 3@600:0";
        // Taking the 0.4 s consonant from the 0.5 s breath leaves 0.1 s, below the 0.3 s
        // threshold. The consonant itself still shows as 0.4 * 200 = 80 frames.
        QTest::newRow("breath mostly consonant: nothing")
            << 1.0 << "啦1 呀1b0.5c0.4" << 0.3 << "3@40:0 S@200:60 Sc80@400:60 3@600:0";
        // Here the breath is taken from the leading silence: it starts at 1.0 - 0.5 = 0.5 s, frame
        // 100, and the silence keeps frames 40 to 100.
        QTest::newRow("breath on the first syllable: pause after the silence")
            << 1.0 << "啦1b0.5" << 0.3 << "3@40:0 4@100:0 S@200:60 3@400:0";
        // The breath would start at 0.25 s, frame 50, leaving just 10 frames of silence after
        // frame 40. The silence is not split but becomes the pause as a whole, from frame 40.
        QTest::newRow("long breath on the first syllable: the silence becomes a pause")
            << 1.0 << "啦1b0.75" << 0.3 << "4@40:0 S@200:60 3@400:0";
        // A breath of 0.4 s is below the flag's 0.5 s and still gives a pause at (2.0 - 0.4) * 200
        // = 320. Together with the next row this shows that the flag can lower the 0.3 s threshold
        // but not raise it.
        QTest::newRow("flag above 0.3 s still tests against 0.3 s")
            << 1.0 << "啦1 呀1b0.4" << 0.5 << "3@40:0 S@200:60 4@320:0 S@400:60 3@600:0";
        QTest::newRow("flag below 0.3 s lowers the threshold")
            << 1.0 << "啦1 呀1b0.25" << 0.2 << "3@40:0 S@200:60 4@350:0 S@400:60 3@600:0";
        // The 1.5 s rest splits the score. The second fragment sings from 2.5 s, so its lead-in
        // starts at 1.7 s (frame 340) and its breath at 2.0 s (frame 400). Frames stay on the
        // score's timeline and do not restart with the fragment.
        QTest::newRow("second fragment after a long rest, breath on its first syllable")
            << 0.0 << "啦1 _1.5 呀1b0.5" << 0.3 << "3@-160:0 S@0:60 3@200:0 / 3@340:0 4@400:0 S@500:60 3@700:0";
    }

    void syllables() {
        QFETCH(double, start);
        QFETCH(QString, score);
        QFETCH(double, breathFlag);
        QFETCH(QString, expected);
        // Must be set before Features() runs, because the threshold is read from the global during
        // the conversion and is not passed as an argument.
        FLAGS_min_insert_breath_in_sec = breathFlag;
        const auto features = Features(score_test::MakeScore(start, score));
        QCOMPARE(Describe(features), expected);
        for (const auto& feature : features) {
            for (const auto& syllable : feature->syllables) {
                // A short pause also counts as silence here: like a rest it has a single phone id.
                QCOMPARE(syllable->phoneIds.size(), syllable->IsSilence() ? 1 : 3);
            }
        }
    }

    void leadIns_data() {
        QTest::addColumn<QString>("score");
        QTest::addColumn<QList<double>>("leadIns");

        // Singing stops at 1.0 s and resumes at 3.0 s, which leaves room for the full 0.8 s
        // lead-in.
        QTest::newRow("2 s after the previous fragment") << "啦1 _2 呀1" << QList<double>{0.8, 0.8};
        // The first fragment sings until 4.0 s and the second from 4.5 s, so the lead-in is cut
        // from 0.8 to 0.5 s to keep it out of the earlier singing.
        QTest::newRow("0.5 s after the previous one's singing")
            << "啦2 啦2 _0.5 啦2 啦2 啦1.5" << QList<double>{0.8, 0.5};
        // The fragments share the fourth syllable, from 6.0 to 8.0 s. With no gap between them to
        // fit into, the second keeps the full 0.8 s.
        QTest::newRow("overlapping the previous fragment")
            << "啦2 啦2 啦2 啦2 啦2 啦2" << QList<double>{0.8, 0.8};
    }

    void leadIns() {
        QFETCH(QString, score);
        QFETCH(QList<double>, leadIns);
        QList<std::shared_ptr<QuantifiedFragment>> fragments;
        const auto features = Features(score_test::MakeScore(0.0, score), &fragments);
        QCOMPARE(features.size(), leadIns.size());
        for (int i = 0; i < leadIns.size(); ++i) {
            QCOMPARE(fragments[i]->lead_in_, leadIns[i]);
            // The feature has to begin at the fragment's shortened lead-in, not at a fixed 0.8 s
            // before the singing.
            QCOMPARE(features[i]->GetStartTime(), fragments[i]->GetLeadStartTime());
        }
    }

    void phoneIds_data() {
        QTest::addColumn<QString>("lyric");
        QTest::addColumn<QString>("pronunciation");
        QTest::addColumn<QString>("expectedAs");  // pinyin whose ids are expected

        QTest::newRow("lyric 你") << "你" << "" << "ni";
        // The expected ids are those of "ni", not of the lyric: a pronunciation set on the note
        // overrides the reading of its lyric.
        QTest::newRow("pronunciation wins") << "啦" << "ni" << "ni";
        QTest::newRow("typed pinyin lyric") << "hao" << "" << "hao";
        QTest::newRow("no reading: la") << "☃" << "" << "la";
        // An unknown pronunciation falls back to "la" instead of giving empty ids.
        QTest::newRow("unknown pinyin: la") << "啦" << "xq" << "la";
    }

    void phoneIds() {
        QFETCH(QString, lyric);
        QFETCH(QString, pronunciation);
        QFETCH(QString, expectedAs);
        auto score = score_test::MakeScore(1.0, QStringLiteral("啦1"));
        // The notation has no way to write a pronunciation, so both texts are put into the parsed
        // note before the score is split.
        score->syllables_[0]->notes_[0]->lyric_ = lyric;
        score->syllables_[0]->notes_[0]->pronunciation_ = pronunciation;
        const auto features = Features(score);
        QCOMPARE(features.size(), 1);
        // Index 1 is the sung syllable; index 0 is the leading silence.
        QCOMPARE(features[0]->syllables[1]->phoneIds, Ids(PinyinToPhoneIds(expectedAs)));
        // Without this, two failed lookups that both gave zeros would compare equal and pass.
        QVERIFY(features[0]->syllables[1]->phoneIds[0] != 0);
    }

    void crossFadeFeatures() {
        // Six joined syllables of 2 s leave no rest to cut at. The cut falls into the fourth, from
        // 6.0 to 8.0 s, which is why both fragments contain it.
        const auto score = score_test::MakeScore(0.0, QStringLiteral("一2 二2 三2 四2 五2 六2"));
        const auto features = Features(score);
        QCOMPARE(features.size(), 2);
        const FragmentFeature& first = *features[0];
        const FragmentFeature& second = *features[1];
        QCOMPARE(first.pattern_info_, QStringLiteral("一二三四"));
        QCOMPARE(second.pattern_info_, QStringLiteral("四五六"));
        // The fade window opens at the onset of the shared syllable and is the same in both
        // features: tail fade of the first, head fade of the second. If the two differed, the
        // fragments would not blend over the same stretch.
        QCOMPARE(first.fade_start2, 6.0);
        // The long number is 0.05 as a float widened to double. A plain 0.05 would fail, since
        // QCOMPARE on doubles allows only about one part in 10^12.
        QCOMPARE(first.fade_end2, 6.0 + 0.05000000074505806);
        // Zero marks an edge without a neighbour to fade into, here the start of the first
        // fragment and below the end of the last.
        QCOMPARE(first.fade_start1, 0.0);
        QCOMPARE(second.fade_start1, 6.0);
        QCOMPARE(second.fade_end1, 6.0 + 0.05000000074505806);
        QCOMPARE(second.fade_end2, 0.0);
        // Lead-in 0.8 s before 6.0 s; trailing silence at the end of the third syllable.
        QCOMPARE(second.syllables.first()->notes.first()->startFrameIndex, 1040);
        // The sixth syllable ends at 12.0 s, and 12.0 * 200 = 2400.
        QCOMPARE(second.syllables.last()->notes.first()->startFrameIndex, 2400);
    }

    void fadeWindows() {
        FragmentFeature feature;
        // A window of 0.03 s is shorter than the 0.05 s cap and is kept as given.
        feature.SetHeadFade(1.0, 1.03);
        QCOMPARE(feature.fade_start1, 1.0);
        QCOMPARE(feature.fade_end1, 1.03);
        feature.SetHeadFade(2.0, 2.0);  // empty window: unchanged
        QCOMPARE(feature.fade_start1, 1.0);
        // A window of 0.4 s is cut to 0.05 s, measured from its start; the start itself stays.
        feature.SetTailFade(3.0, 3.4);
        QCOMPARE(feature.fade_end2, 3.0 + 0.05000000074505806);
    }

    void curveSliceAndFrames() {
        auto score = score_test::MakeScore(0.0, QStringLiteral("啦1 _1.5 呀1"));
        auto curves = std::make_shared<CurveContainer>(1000);
        for (int i = 0; i < 1000; ++i) {
            // Each sample holds its own index, so the first value of a slice tells directly where
            // in the score's curve it was cut.
            curves->GetCurve(kCurvePitch)[i] = static_cast<float>(i);
        }
        score->SetCurves(curves);
        QList<std::shared_ptr<QuantifiedFragment>> fragments;
        const auto features = Features(score, &fragments);
        QCOMPARE(features.size(), 2);
        QVERIFY(!fragments[1]->curves_);  // taken over by the feature
        // Curves start at frame -160; the second fragment's lead-in at frame 340.
        QCOMPARE(features[0]->GetCurve(kCurvePitch).first(), 0.0f);
        QCOMPARE(features[1]->GetCurve(kCurvePitch).first(), 500.0f);
        for (const auto& feature : features) {
            // One frame of difference is allowed for rounding the slice's start and end times to
            // the grid.
            QVERIFY(qAbs(feature->GetCurve(kCurvePitch).size() - feature->GetFrameCount()) <= 1);
        }
        // 3@340 ... 3@700: (3.5 + 0.3 - 1.7) * 200 + 1
        QCOMPARE(features[1]->GetFrameCount(), 421);
    }

    void scoreFieldsCopied() {
        auto score = score_test::MakeScore(1.0, QStringLiteral("啦1"));
        score->phone_align_font_id_ = "align";
        score->pitch_font_id_ = "pitch";
        score->power_font_id_ = "power";
        score->wave_font_name_ = "wave";
        score->pattern_id_ = PatternID(11, 22, 3, 44);
        score->pattern_start_time_ = 2.5;
        score->song_end_time_ = 90.0;
        score->real_pos_ = 2400;
        score->real_dur_ = 960;
        // An arbitrary identity that is followed through the feature into the span's note_id
        // below.
        score->syllables_[0]->notes_[0]->note_ = 777;
        const auto features = Features(score);
        QCOMPARE(features.size(), 1);
        const FragmentFeature& f = *features[0];
        QCOMPARE(f.phone_align_font_id_, std::string("align"));
        QCOMPARE(f.pitch_font_id_, std::string("pitch"));
        QCOMPARE(f.power_font_id_, std::string("power"));
        QCOMPARE(f.wave_font_name_, std::string("wave"));
        QVERIFY(f.spare_font_id_.empty());
        QCOMPARE(f.GetPatternID(), PatternID(11, 22, 3, 44));
        QCOMPARE(f.real_start_time, 2.5);
        // real_duration receives the song's end time in seconds, while real_dur_ below holds the
        // pattern's length in ticks. The two names are easy to mix up.
        QCOMPARE(f.real_duration, 90.0);
        QCOMPARE(f.real_pos_, 2400);
        QCOMPARE(f.real_dur_, 960);
        // Audio id -1, hash 0 and empty replies are the state of a fresh feature; the conversion
        // does not fill them.
        QCOMPARE(f.GetAudioId(), qint64(-1));
        QCOMPARE(f.GetScoreHash(), quint64(0));
        QVERIFY(!f.base_reply_ && !f.addition_reply_ && !f.wave_reply_);
        QCOMPARE(f.pattern_info_, QStringLiteral("啦"));

        const FragmentSpan span = f.ToSpan();
        QCOMPARE(span.pattern_id, PatternID(11, 22, 3, 44));
        QCOMPARE(span.pattern_start_tick, 2400);
        // The span includes the silence around the singing: 1.0 - 0.8 = 0.2 s at the start and 2.0
        // + 0.3 = 2.3 s at the end.
        QCOMPARE(span.start_time, 0.2);
        QCOMPARE(span.end_time, 2.3);
        QCOMPARE(span.syllables.size(), 3);
        QVERIFY(span.syllables[0].is_silence);
        QVERIFY(!span.syllables[1].is_silence);
        QCOMPARE(span.syllables[1].note_id, qint64(777));
        QCOMPARE(span.syllables[1].start_time, 1.0);
    }

    // Nine one-second notes from 0.5 s (120 BPM): the 6.2 s limit falls inside
    // the seventh, so two fragments cross-fade over it.
    void patternCutInsideASyllable() {
        auto work = std::make_shared<Work>();
        work->AddTempo(0, 120.0f);
        work->SetDuration(960 * 30);
        auto track = std::make_shared<SingTrack>(QString(), QStringLiteral("s"));
        auto pattern = std::make_shared<SingPattern>(0, 960 * 20);
        work->AddTrack(track);
        track->AddPattern(pattern);
        const QString lyrics = QStringLiteral("一二三四五六七八九");
        for (int i = 0; i < lyrics.size(); ++i) {
            // Each note has its own key, 60 + i, so the pitch in the description identifies the
            // note.
            auto note = std::make_shared<Note>(480 + i * 960, 960, 60 + i);
            note->SetLyric(lyrics.mid(i, 1));
            note->SetPronouncing(QString());
            // Quantifying skips notes whose status is not kOk, so without this line there would be
            // nothing to split.
            note->SetStatus(Note::kOk);
            pattern->AddNote(note);
        }
        const auto score = QuantifySingPattern(work, pattern);
        QVERIFY(score && score->curves_);
        const auto features = Features(score);
        QCOMPARE(Describe(features),
                 QStringLiteral("3@-60:0 S@100:60 S@300:61 S@500:62 S@700:63 S@900:64 S@1100:65 S@1300:66 "
                                "S@1500:67 3@1700:0 / 3@1140:0 S@1300:66 S@1500:67 S@1700:68 3@1900:0"));
        // The fade starts at the onset of the seventh note: 480 + 6 * 960 = 6240 ticks, and 6240 /
        // 960 = 6.5 s.
        QCOMPARE(features[0]->fade_start2, 6.5);
        QCOMPARE(features[0]->fade_end2, 6.5 + 0.05000000074505806);
        QCOMPARE(features[1]->fade_start1, 6.5);
        QCOMPARE(features[1]->fade_end1, 6.5 + 0.05000000074505806);
        QCOMPARE(features[0]->pattern_info_, QStringLiteral("一二三四五六七"));
        QCOMPARE(features[1]->pattern_info_, QStringLiteral("七八九"));
        // Index 1 skips the leading silence, and GetNote(6) is the seventh note. The repeated
        // syllable still refers to the original note, not to a copy with a new identity.
        QCOMPARE(features[1]->syllables[1]->note_, pattern->GetNote(6)->GetIdentity());
        QCOMPARE(features[1]->GetPatternID(), pattern->GetPatternId());
    }

    // A breath of exactly the threshold never gives a short pause and one of
    // a frame more always does, wherever the pattern lies on the timeline
    // (the breath is a difference of two times and carries rounding noise).
    void breathThresholdDoesNotDependOnPosition_data() {
        QTest::addColumn<float>("bpm");
        QTest::addColumn<int>("breathTicks");
        QTest::addColumn<int>("pauses");
        // At 120 BPM a tick is 1/960 s: 288 ticks are 0.3 s, 293 more than 0.305 s.
        QTest::newRow("120 BPM, 0.3 s") << 120.0f << 288 << 0;
        QTest::newRow("120 BPM, one frame more") << 120.0f << 293 << 1;
        // At 125 BPM a tick is 1 ms.
        QTest::newRow("125 BPM, 0.3 s") << 125.0f << 300 << 0;
        QTest::newRow("125 BPM, one frame more") << 125.0f << 305 << 1;
    }

    void breathThresholdDoesNotDependOnPosition() {
        QFETCH(float, bpm);
        QFETCH(int, breathTicks);
        QFETCH(int, pauses);
        auto work = std::make_shared<Work>();
        work->AddTempo(0, bpm);
        auto track = std::make_shared<SingTrack>(QString(), QStringLiteral("s"));
        work->AddTrack(track);
        // 29 shares no factor with the 480 ticks of a beat, so the pattern starts fall on ever
        // different offsets within the beat and give many different rounding errors.
        for (int real_pos = 0; real_pos < 480 * 64; real_pos += 29) {
            auto pattern = std::make_shared<SingPattern>(real_pos, 3840);
            track->AddPattern(pattern);
            // Two one-second-ish notes back to back; the breath cuts into the first.
            for (int i = 0; i < 2; ++i) {
                auto note = std::make_shared<Note>(480 + i * 960, 960, 60);
                note->SetStatus(Note::kOk);
                // Only the second note has a breath, so one pause at most is expected for each
                // position.
                note->SetUserSpLen(i == 1 ? breathTicks : 0);
                pattern->AddNote(note);
            }
            const auto features = Features(QuantifySingPattern(work, pattern));
            int found = 0;
            for (const auto& feature : features) {
                for (const auto& syllable : feature->syllables) {
                    found += syllable->phoneIds.first() == SyllableFeature::kShortPausePhone ? 1 : 0;
                }
            }
            if (found != pauses) {
                // Names the pattern's position, which the row name does not show, and leaves the
                // test at the first mismatch.
                QFAIL(qPrintable(QStringLiteral("pattern at tick %1: %2 pauses").arg(real_pos).arg(found)));
            }
            // Each pattern is taken off the track before the next one is added, so patterns from
            // different rounds do not pile up on it.
            track->RemovePattern(pattern);
        }
    }

    // No fragments give no features, and a null score is accepted together with an empty list.
    void emptyInput() {
        QVERIFY(SplitToFragmentFeatures(nullptr, {}).isEmpty());
        QVERIFY(SplitToFragmentFeatures(std::make_shared<QuantifiedScore>(), {}).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestFeatures)
#include "test_features.moc"
