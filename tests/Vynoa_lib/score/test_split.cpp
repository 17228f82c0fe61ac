// Quantified scores cut into fragments: at rests longer than 0.99 s, and
// where 6.2 s of singing is reached, at a rest inside the run or else inside
// a sung syllable with a cross-fade window.
#include "ScoreNotation.h"

#include "ai/engine/split_util.h"
#include "works/bean/note/CurveContainer.h"

#include <QtTest>

using namespace vynoa;

namespace {

// "start|syllables|head fade|tail fade" per fragment, joined with " / ";
// sung syllables show their lyric, rests "_".
QString Describe(const QList<std::shared_ptr<QuantifiedFragment>>& fragments) {
    // The times are written with two decimals, so small rounding errors of the summed durations do
    // not break the text comparison. A syllable with several notes shows the lyric of its first
    // note only.
    QStringList out;
    for (const auto& f : fragments) {
        QString syllables;
        for (const auto& s : f->syllables_) {
            syllables += s->IsRest() ? QStringLiteral("_") : s->notes_.first()->lyric_;
        }
        out << QStringLiteral("%1|%2|%3,%4|%5,%6")
                   .arg(f->start_time_, 0, 'f', 2)
                   .arg(syllables)
                   .arg(f->fade_start1_, 0, 'f', 2)
                   .arg(f->fade_end1_, 0, 'f', 2)
                   .arg(f->fade_start2_, 0, 'f', 2)
                   .arg(f->fade_end2_, 0, 'f', 2);
    }
    return out.join(QStringLiteral(" / "));
}

}  // namespace

class TestSplit : public QObject {
    Q_OBJECT

private slots:
    // In the score text a letter with a number is a sung syllable and its seconds, and "_" with a
    // number is a rest. All expected times, the fades included, are absolute seconds and not
    // relative to the fragment.
    void fragments_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("expected");

        QTest::newRow("single syllable") << 0.5 << "a1" << "0.50|a|0.00,0.00|0.00,0.00";
        // a ends at 1.0 and the rest lasts until 2.0, where the second fragment starts.
        QTest::newRow("1.0 s rest splits and belongs to neither")
            << 0.0 << "a1 _1.0 b1" << "0.00|a|0.00,0.00|0.00,0.00 / 2.00|b|0.00,0.00|0.00,0.00";
        QTest::newRow("0.99 s rest stays inside") << 0.0 << "a1 _0.99 b1" << "0.00|a_b|0.00,0.00|0.00,0.00";
        QTest::newRow("trailing long rest makes no empty fragment")
            << 0.0 << "a1 _1.5" << "0.00|a|0.00,0.00|0.00,0.00";
        QTest::newRow("long syllable alone is not cut") << 0.0 << "a7" << "0.00|a|0.00,0.00|0.00,0.00";
        // c runs from 4.5 to 6.5 and reaches the limit of 6.2. The cut goes back to the rest
        // before it, and the remaining 5.5 s need no further cut.
        QTest::newRow("10 s with a 0.5 s rest at 4 s: cut at the rest")
            << 0.0 << "a2 b2 _0.5 c2 d2 e1.5"
            << "0.00|ab|0.00,0.00|0.00,0.00 / 4.50|cde|0.00,0.00|0.00,0.00";
        // The limit falls into c, two syllables behind the rest. The search passes over b to find
        // it, leaving a run of 6.0 s from 2.5 on.
        QTest::newRow("rest found behind sung syllables")
            << 0.0 << "a2 _0.5 b2 c2 d2" << "0.00|a|0.00,0.00|0.00,0.00 / 2.50|bcd|0.00,0.00|0.00,0.00";
        // d covers 6.0 to 8.0 and contains the limit. The first fragment runs one syllable past
        // it, to e, and the second begins with d, so both hold d and e. The fade window is the
        // span of d, as tail of the first and head of the second.
        QTest::newRow("12 s without rests: cross-fade over the crossing syllable")
            << 0.0 << "a2 b2 c2 d2 e2 f2" << "0.00|abcde|0.00,0.00|6.00,8.00 / 6.00|def|6.00,8.00|0.00,0.00";
        // b ends exactly at 3.1 + 3.1 = 6.2 and counts as the crossing syllable, not c. The second
        // run is 7.1 s long, but there the limit falls into its last syllable, so it stays whole.
        QTest::newRow("limit on a syllable's end: that syllable crosses")
            << 0.0 << "a3.1 b3.1 c2 d2" << "0.00|abc|0.00,0.00|3.10,6.20 / 3.10|bcd|3.10,6.20|0.00,0.00";
        // d crosses and only e follows. A cut would give the first fragment everything up to the
        // end, so the run stays whole at 10 s.
        QTest::newRow("crossing before the last syllable: no cut")
            << 0.0 << "a2 b2 c2 d2 e2" << "0.00|abcde|0.00,0.00|0.00,0.00";
        QTest::newRow("limit inside the last syllable is ignored")
            << 0.0 << "a3 b3 c0.5" << "0.00|abc|0.00,0.00|0.00,0.00";
        QTest::newRow("limit inside a rest: cut there")
            << 0.0 << "a3 b3 _0.5 c2 d2" << "0.00|ab|0.00,0.00|0.00,0.00 / 6.50|cd|0.00,0.00|0.00,0.00";
        // d crosses at 6.0 to 8.0, but the rest right behind it makes a fade unnecessary. The
        // first fragment is therefore 8 s long, more than the limit.
        QTest::newRow("crossing syllable followed by a rest")
            << 0.0 << "a2 b2 c2 d2 _0.5 e2 f2"
            << "0.00|abcd|0.00,0.00|0.00,0.00 / 8.50|ef|0.00,0.00|0.00,0.00";
        // The limit counts from the start of the run: 1.0 + 6.2 = 7.2 falls into d, which covers
        // 7.0 to 9.0. The rest of 1.0 s ends the run at 13.0, and g starts a new one at 14.0.
        QTest::newRow("offset start and a second long run")
            << 1.0 << "a2 b2 c2 d2 e2 f2 _1.0 g1"
            << "1.00|abcde|0.00,0.00|7.00,9.00 / 7.00|def|7.00,9.00|0.00,0.00 / 14.00|g|0.00,0.00|0.00,0.00";
    }

    void fragments() {
        QFETCH(double, start);
        QFETCH(QString, score);
        QFETCH(QString, expected);
        const auto fragments = SplitQuantifiedScore(score_test::MakeScore(start, score));
        QCOMPARE(Describe(fragments), expected);
        // Whatever the cut, a fragment begins and ends with singing; rests at its edges are
        // dropped.
        for (const auto& f : fragments) {
            QVERIFY(!f->syllables_.first()->IsRest());
            QVERIFY(!f->syllables_.last()->IsRest());
        }
    }

    void subScores() {
        // The second part starts at 0.5 + 1.0 + 1.0 = 2.5 and keeps its short inner rest, so it
        // has three syllables. The trailing rest of 2 s belongs to no part.
        const auto subs = SplitScoreAtRests(score_test::MakeScore(0.5, QStringLiteral("a1 _1.0 b1 _0.5 c1 _2")));
        QCOMPARE(subs.size(), 2);
        QCOMPARE(subs[0]->start_time_, 0.5);
        QCOMPARE(subs[0]->syllables_.size(), 1);
        QCOMPARE(subs[1]->start_time_, 2.5);
        QCOMPARE(subs[1]->syllables_.size(), 3);
        QVERIFY(!subs[1]->curves_);
    }

    void emptyInput() {
        QVERIFY(SplitQuantifiedScore(nullptr).isEmpty());
        QVERIFY(SplitQuantifiedScore(std::make_shared<QuantifiedScore>()).isEmpty());
        QVERIFY(SplitScoreAtRests(nullptr).isEmpty());
    }

    // Fragments share the score's syllables; a cross-fade shares two.
    void sharedSyllables() {
        const auto score = score_test::MakeScore(0.0, QStringLiteral("a2 b2 c2 d2 e2 f2"));
        const auto fragments = SplitQuantifiedScore(score);
        QCOMPARE(fragments.size(), 2);
        // These compare pointers, not contents. Changing d or e through one fragment therefore
        // also changes it in the other.
        QCOMPARE(fragments[0]->syllables_[3], score->syllables_[3]);
        QCOMPARE(fragments[1]->syllables_[0], score->syllables_[3]);
        QCOMPARE(fragments[1]->syllables_[1], fragments[0]->syllables_[4]);
    }

    // A hand-made syllable longer than the limit never loops forever.
    void overlongSyllableInALongRun() {
        const auto fragments = SplitQuantifiedScore(score_test::MakeScore(0.0, QStringLiteral("a1 b9 c1 d1")));
        QVERIFY(!fragments.isEmpty());
        // Four is the number of syllables. The bound promises an end to the splitting, not a
        // particular way of cutting.
        QVERIFY(fragments.size() <= 4);
    }

    void fragmentOperations() {
        QuantifiedFragment fragment;
        const auto score = score_test::MakeScore(0.0, QStringLiteral("啦1 _0.5 呀0.5+0.5"));
        fragment.syllables_ = score->syllables_;
        fragment.SetStartTime(1.0);
        fragment.lead_in_ = 0.4;
        // The sung end is the start plus all durations: 1.0 + 1.0 + 0.5 + 0.5 + 0.5 = 3.5. The
        // lead-in of 0.4 is taken off the start, and the tail adds 0.3 behind the sung end.
        QCOMPARE(fragment.GetSungEndTime(), 3.5);
        QCOMPARE(fragment.GetLeadStartTime(), 0.6);
        QCOMPARE(fragment.GetTailEndTime(), 3.8);
        QCOMPARE(fragment.GetLyricText(false), QStringLiteral("啦呀"));
        QCOMPARE(fragment.GetLyricText(true), QStringLiteral("啦"));
        fragment.syllables_.append(score_test::ParseSyllable(QStringLiteral("_0.7")));
        QCOMPARE(fragment.GetSungEndTime(), 3.5);  // a trailing rest does not count
        // This character takes two UTF-16 units. Dropping only the last unit would leave half a
        // pair in the text.
        fragment.syllables_.append(score_test::ParseSyllable(QStringLiteral("\U0001D11E1")));
        QCOMPARE(fragment.GetLyricText(true), QStringLiteral("啦呀"));  // a whole surrogate pair goes
    }

    void curveSegment() {
        auto score = score_test::MakeScore(0.0, QStringLiteral("a1"));
        auto curves = std::make_shared<CurveContainer>(5);
        for (int i = 0; i < 5; ++i) {
            curves->GetCurve(kCurvePitch)[i] = 100.0f + i;
        }
        score->SetCurves(curves);
        QuantifiedFragment fragment;
        // Four values are asked for from index 3 of a curve with five. The two that exist, 103 and
        // 104, are copied, and the rest is filled with -1, meaning no edit.
        fragment.MakeCurveSegment(*score, 3, 4);
        const auto taken = fragment.TakeCurves();
        // Taking the curves hands them over and leaves the fragment without any, so a second take
        // needs a new segment first.
        QVERIFY(!fragment.curves_);
        QCOMPARE(taken->GetCurve(kCurvePitch), (QList<float>{103.0f, 104.0f, -1.0f, -1.0f}));
        QCOMPARE(taken->GetCurve(kCurvePower), (QList<float>{-1.0f, -1.0f, -1.0f, -1.0f}));
        // A start behind the end of the curve is allowed and gives a segment of the requested
        // length without edits.
        fragment.MakeCurveSegment(*score, 9, 2);
        QCOMPARE(fragment.curves_->GetCurve(kCurvePitch), (QList<float>{-1.0f, -1.0f}));
    }
};

QTEST_APPLESS_MAIN(TestSplit)
#include "test_split.moc"
