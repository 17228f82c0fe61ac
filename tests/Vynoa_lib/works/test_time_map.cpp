/*
 * Checks how a Work converts between ticks, seconds and bars from its lists of tempo,
 * time-signature and key marks. Each test builds its own objects, edits the marks and compares the
 * results with numbers worked out by hand, so the tests share no state. The start time of a tempo
 * mark depends on the marks before it, so edits are followed by checks on later marks. Signatures
 * fix where bars start, and keys are looked up through those bars. The expected values rest on 480
 * ticks to a quarter note, which makes ticks per second BPM * 8.
 */
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/TempoMap.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace vynoa;

namespace {

// 120 BPM from tick 0, 60 BPM from 960 (1.0 s), 240 BPM from 2400 (4.0 s).
std::shared_ptr<Work> ThreeTempoWork() {
    // The times follow from the ticks: 960 / 960 = 1.0 s at 120 BPM, then (2400 - 960) / 480 = 3.0
    // s at 60 BPM. The tables below rely on these marks, so a change here changes their numbers
    // too.
    auto work = std::make_shared<Work>();
    work->AddTempo(2400, 240.0f);  // out of order on purpose
    work->AddTempo(0, 120.0f);
    work->AddTempo(960, 60.0f);
    return work;
}

// 4/4 from bar 0, 3/4 from bar 2 (tick 3840), 6/8 from bar 4 (tick 6720).
std::shared_ptr<Work> ThreeBeatWork() {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(4, 6, 8);
    work->AddBeat(0, 4, 4);
    work->AddBeat(2, 3, 4);
    // GetBeatAtTick has a special rule at or past the duration, so the duration is set far beyond
    // the last mark at 6720.
    work->SetDuration(100000);
    return work;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row if a slot of the same name ending in
// _data exists. There are no fields or init slots, so a new test must build what it needs.
class TestTimeMap : public QObject {
    Q_OBJECT

private slots:
    // The mark at 2400 went in first, yet ends up last and at 4.0 s: adding must sort by tick and
    // also recompute the start times of later marks.
    void startTimes() {
        auto work = ThreeTempoWork();
        QCOMPARE(work->GetTempoCount(), 3);
        QCOMPARE(work->GetTempo(0)->GetTick(), 0);
        QCOMPARE(work->GetTempo(1)->GetStartTime(), 1.0);
        QCOMPARE(work->GetTempo(2)->GetStartTime(), 4.0);
    }

    // The mark in force does the conversion: 4320 lies 1920 ticks past the 240 BPM mark, which
    // runs at 1920 ticks per second, so 4.0 + 1.0 = 5.0 s. Ticks below 0 extend the first tempo
    // backwards instead of stopping at zero.
    void tickToTime_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<double>("seconds");
        QTest::newRow("origin") << 0 << 0.0;
        QTest::newRow("first tempo") << 480 << 0.5;
        QTest::newRow("second mark") << 960 << 1.0;
        QTest::newRow("second tempo") << 1440 << 2.0;
        QTest::newRow("third mark") << 2400 << 4.0;
        QTest::newRow("third tempo") << 4320 << 5.0;
        QTest::newRow("negative at first tempo") << -480 << -0.5;
    }
    void tickToTime() {
        QFETCH(int, tick);
        QFETCH(double, seconds);
        QCOMPARE(ThreeTempoWork()->TickToTime(tick), seconds);
    }

    // Rounding depends on the sign: 0.0008 * 960 = 0.768 goes up to 1, while -0.768 is cut to 0,
    // not taken to -1. 4.5 s is half a second into 240 BPM: 2400 + 0.5 * 1920 = 3360.
    void timeToTick_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("tick");
        QTest::newRow("0.5 s") << 0.5 << 480;
        QTest::newRow("1.0 s") << 1.0 << 960;
        QTest::newRow("2.0 s") << 2.0 << 1440;
        QTest::newRow("4.5 s") << 4.5 << 3360;
        QTest::newRow("positive rounds") << 0.0008 << 1;
        QTest::newRow("negative truncates") << -0.0008 << 0;
        QTest::newRow("negative") << -0.5 << -480;
    }
    void timeToTick() {
        QFETCH(double, seconds);
        QFETCH(int, tick);
        QCOMPARE(ThreeTempoWork()->TimeToTick(seconds), tick);
    }

    void ticksPerSecond_data() {
        QTest::addColumn<float>("bpm");
        QTest::addColumn<double>("tps");
        QTest::newRow("120") << 120.0f << 960.0;
        QTest::newRow("100") << 100.0f << 800.0;
        QTest::newRow("90") << 90.0f << 720.0;
    }
    void ticksPerSecond() {
        QFETCH(float, bpm);
        QFETCH(double, tps);
        // Built at 120 BPM and then changed, so the rows for 100 and 90 fail if the rate stays as
        // constructed.
        Tempo tempo(0, 120.0f);
        tempo.SetBpm(bpm);
        QCOMPARE(tempo.GetTicksPerSecond(), tps);
    }

    // A refused edit must leave the list and its start times alone; an accepted one must move the
    // marks after it. NaN has its own case because it compares false with everything, so a test
    // for bpm <= 0 alone would let it in.
    void tempoEditsKeepStartTimes() {
        auto work = ThreeTempoWork();
        QVERIFY(!work->AddTempo(960, 90.0f));  // duplicate tick
        QCOMPARE(work->GetTempo(2)->GetStartTime(), 4.0);
        QVERIFY(!work->AddTempo(480, 0.0f));   // unusable BPM
        QVERIFY(!work->AddTempo(480, -60.0f));
        QVERIFY(!work->AddTempo(480, std::nanf("")));
        QCOMPARE(work->GetTempoCount(), 3);

        // 1440 ticks now pass at 960 per second, so the last mark moves from 4.0 s to 1.0 + 1.5 =
        // 2.5 s.
        QVERIFY(work->ModifyTempo(1, 120.0f));  // 960..2400 now 1.5 s long
        QCOMPARE(work->GetTempo(2)->GetStartTime(), 2.5);
        QCOMPARE(work->TimeToTick(2.5), 2400);
        QVERIFY(!work->ModifyTempo(3, 120.0f));
        QVERIFY(!work->ModifyTempo(0, 0.0f));

        // The opening 120 BPM now runs straight to 2400, and 2400 / 960 is again 2.5 s because the
        // removed mark had the same BPM. The 240 BPM mark moves down to index 1.
        QVERIFY(work->RemoveTempo(1));
        QCOMPARE(work->GetTempo(1)->GetStartTime(), 2.5);
        QCOMPARE(work->TickToTime(2400), 2.5);
        QVERIFY(!work->RemoveTempo(0));  // the opening tempo stays
        QVERIFY(!work->RemoveTempo(5));
        QCOMPARE(work->GetTempoAtTick(5000)->GetBpm(), 240.0f);
        // TickToTime accepts negative ticks, but this lookup returns null for them, so a caller
        // has to check the pointer.
        QCOMPARE(work->GetTempoAtTick(-1), std::shared_ptr<Tempo>());
    }

    // Bulk add: the same refusals as one by one, the first mark at a tick
    // wins, and the map matches the one built mark by mark.
    void addTemposInBulk() {
        // The second mark at 960, the zero BPM, the NaN and the null are refused, so the return
        // value counts the marks added, not the entries given.
        auto work = std::make_shared<Work>();
        const QList<std::shared_ptr<Tempo>> marks{
            std::make_shared<Tempo>(2400, 240.0f), std::make_shared<Tempo>(0, 120.0f),
            std::make_shared<Tempo>(960, 60.0f),   std::make_shared<Tempo>(960, 90.0f),
            std::make_shared<Tempo>(480, 0.0f),    std::make_shared<Tempo>(480, std::nanf("")),
            nullptr};
        QCOMPARE(work->AddTempos(marks), 3);
        auto reference = ThreeTempoWork();
        QCOMPARE(work->GetTempoCount(), reference->GetTempoCount());
        for (int i = 0; i < reference->GetTempoCount(); ++i) {
            QCOMPARE(work->GetTempo(i)->GetTick(), reference->GetTempo(i)->GetTick());
            QCOMPARE(work->GetTempo(i)->GetBpm(), reference->GetTempo(i)->GetBpm());
            QCOMPARE(work->GetTempo(i)->GetStartTime(), reference->GetTempo(i)->GetStartTime());
        }
        QCOMPARE(work->TickToTime(4320), 5.0);
        // Marks already held keep their place.
        QCOMPARE(work->AddTempos({std::make_shared<Tempo>(0, 60.0f)}), 0);
        QCOMPARE(work->GetTempo(0)->GetBpm(), 120.0f);
    }

    // Time-signature and key marks in bulk: the refusals of one by one, the
    // first mark at a bar wins, marks already held stay, the list is sorted.
    void addBeatsAndTonesInBulk() {
        auto work = std::make_shared<Work>();
        // Held before the bulk call, so the 7/8 entry for bar 2 must lose to it, while the 2/4
        // entry for bar 4 loses to the 6/8 one ahead of it in the same list.
        QVERIFY(work->AddBeat(2, 3, 4));
        const QList<std::shared_ptr<Beat>> beats{
            std::make_shared<Beat>(4, 6, 8), std::make_shared<Beat>(0, 4, 4), std::make_shared<Beat>(4, 2, 4),
            std::make_shared<Beat>(2, 7, 8), std::make_shared<Beat>(-1, 4, 4), std::make_shared<Beat>(6, 0, 4),
            nullptr};
        QCOMPARE(work->AddBeats(beats), 2);
        QCOMPARE(work->GetBeatCount(), 3);
        const QList<std::pair<int, int>> expected{{0, 4}, {2, 3}, {4, 6}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(work->GetBeat(i)->GetBar(), expected[i].first);
            QCOMPARE(work->GetBeat(i)->GetNumerator(), expected[i].second);
        }
        QCOMPARE(work->BarToTick(5), 2 * 1920 + 2 * 1440 + 1440);  // 4/4, 3/4, then one bar of 6/8

        QVERIFY(work->AddTone(8, QStringLiteral("D大调")));
        QCOMPARE(work->AddTones({std::make_shared<Tone>(8, QStringLiteral("E大调")),
                                 std::make_shared<Tone>(0, QStringLiteral("C大调")), nullptr,
                                 std::make_shared<Tone>(0, QStringLiteral("A小调"))}),
                 1);
        QCOMPARE(work->GetToneCount(), 2);
        QCOMPARE(work->GetTone(0)->GetKey(), QStringLiteral("C大调"));
        QCOMPARE(work->GetTone(1)->GetKey(), QStringLiteral("D大调"));
        QVERIFY(!work->AddTone(nullptr));
    }

    void clearAndRebuildRepublishesMap() {
        auto work = ThreeTempoWork();
        // Held across the clear and the rebuild. Edits must publish a new map and leave this one
        // unchanged, so that whoever took it keeps converting with one consistent set of tempos.
        const auto before = work->GetTempoMap();
        work->ClearTempos();
        QCOMPARE(work->TickToTime(960), 1.0);  // empty list: 120 BPM, never a division by zero
        work->AddTempo(0, 60.0f);
        QCOMPARE(work->TickToTime(960), 2.0);
        // A map taken before the edit still answers with the old list.
        QCOMPARE(before->TickToTime(1440), 2.0);
    }

    // Writing a tick on the mark goes round the Work, so the conversions are checked after
    // SortTempos. The 60 BPM stretch shrinks to 960 ticks, or 2.0 s, so the last tempo starts at
    // 3.0 s and 3.5 s is 0.5 * 1920 = 960 ticks beyond it.
    void laneDragThenSort() {
        auto work = ThreeTempoWork();
        work->GetTempo(2)->SetTick(1920);  // the lane writes the tick, then sorts
        work->SortTempos();
        QCOMPARE(work->TickToTime(1920), 3.0);
        QCOMPARE(work->TimeToTick(3.5), 1920 + 960);
    }

    // Bisection must agree with a straight scan of the list.
    void longTempoListMatchesLinearScan() {
        auto work = std::make_shared<Work>();
        QRandomGenerator rng(42);
        int tick = 0;
        for (int i = 0; i < 500; ++i) {
            // bounded(371) gives 0 to 370, so tempos run from 30 to 400 BPM. The tick step is at
            // least 1 because AddTempo refuses a second mark at the same tick. The fixed seed
            // repeats the same list on each run.
            QVERIFY(work->AddTempo(tick, static_cast<float>(30 + rng.bounded(371))));
            tick += 1 + rng.bounded(4000);
        }
        // Scanning from the end, the first mark at or before t is the one in force. Start times
        // are read from the marks, so this checks the choice of mark and the arithmetic, not the
        // start times themselves.
        auto reference = [&](int t) {
            for (int i = work->GetTempoCount() - 1; i >= 0; --i) {
                const auto tempo = work->GetTempo(i);
                if (tempo->GetTick() <= t) {
                    return tempo->GetStartTime() + (t - tempo->GetTick()) / tempo->GetTicksPerSecond();
                }
            }
            return 0.0;
        };
        for (int i = 0; i < 2000; ++i) {
            const int t = rng.bounded(tick + 5000);
            QCOMPARE(work->TickToTime(t), reference(t));
            // Seconds are inexact, so a round trip may land one tick off; on a mark, below, it
            // must be exact.
            QVERIFY(std::abs(work->TimeToTick(work->TickToTime(t)) - t) <= 1);
        }
        // Exactly on every mark.
        for (int i = 0; i < work->GetTempoCount(); ++i) {
            const auto tempo = work->GetTempo(i);
            QCOMPARE(work->TickToTime(tempo->GetTick()), tempo->GetStartTime());
            QCOMPARE(work->TimeToTick(tempo->GetStartTime()), tempo->GetTick());
        }
    }

    // Denominator 3 gives 480, the same as 4, and not 1920 / 3 = 640, so one plain division would
    // not pass. At 2048 a whole-number division gives 0, and the floor of 1 keeps the beat length
    // usable as a divisor.
    void beatTicks_data() {
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("beatTicks");
        QTest::newRow("1") << 1 << 1920;
        QTest::newRow("2") << 2 << 960;
        QTest::newRow("3") << 3 << 480;
        QTest::newRow("4") << 4 << 480;
        QTest::newRow("8") << 8 << 240;
        QTest::newRow("16") << 16 << 120;
        QTest::newRow("1924 floors at one tick") << 1924 << 1;
        QTest::newRow("2048 floors at one tick") << 2048 << 1;
    }
    void beatTicks() {
        QFETCH(int, denominator);
        QFETCH(int, beatTicks);
        Work work;
        QCOMPARE(work.GetBeatTicks(std::make_shared<Beat>(0, 3, denominator)), beatTicks);
        QCOMPARE(work.GetBarTicks(std::make_shared<Beat>(0, 3, denominator)), 3 * beatTicks);
    }

    void beatStarts() {
        auto work = ThreeBeatWork();
        QCOMPARE(work->GetBeat(0)->GetBar(), 0);
        QCOMPARE(work->GetBeatTick(work->GetBeat(0)), 0);
        QCOMPARE(work->GetBeatTick(work->GetBeat(1)), 3840);
        QCOMPARE(work->GetBeatTick(work->GetBeat(2)), 6720);
        QCOMPARE(work->GetBarTicks(work->GetBeat(2)), 1440);
        // Bar 1 starts at tick 1920, but a mark outside the list gets 0 instead of a computed
        // position.
        QCOMPARE(work->GetBeatTick(std::make_shared<Beat>(1, 4, 4)), 0);  // not in the list
    }

    // A bar owns its first tick but not the tick where the next one starts: 3839 is in bar 1, 3840
    // in bar 2. Negative ticks are held at bar 0, unlike in the time conversion.
    void tickToBar_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("bar");
        QTest::newRow("origin") << 0 << 0;
        QTest::newRow("end of bar 1") << 3839 << 1;
        QTest::newRow("3/4 starts") << 3840 << 2;
        QTest::newRow("bar 3") << 5280 << 3;
        QTest::newRow("6/8 starts") << 6720 << 4;
        QTest::newRow("bar 5") << 8160 << 5;
        QTest::newRow("negative") << -5 << 0;
    }
    void tickToBar() {
        QFETCH(int, tick);
        QFETCH(int, bar);
        QCOMPARE(ThreeBeatWork()->TickToBar(tick), bar);
    }

    void barToTick_data() {
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("tick");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 1920;
        QTest::newRow("2") << 2 << 3840;
        QTest::newRow("3") << 3 << 5280;
        QTest::newRow("5") << 5 << 8160;
    }
    void barToTick() {
        QFETCH(int, bar);
        QFETCH(int, tick);
        auto work = ThreeBeatWork();
        QCOMPARE(work->BarToTick(bar), tick);
        QCOMPARE(work->TickToBar(tick), bar);
    }

    void beatAtTick() {
        auto work = ThreeBeatWork();
        // Tick 5000 lies in the 3/4 stretch from 3840 to 6720, so an ordinary lookup there would
        // give mark 1; only the duration rule gives mark 2.
        work->SetDuration(5000);
        QCOMPARE(work->GetBeatAtTick(-10), work->GetBeat(0));
        QCOMPARE(work->GetBeatAtTick(4000), work->GetBeat(1));
        // At or past the duration the last mark answers, even if it starts later.
        QCOMPARE(work->GetBeatAtTick(5000), work->GetBeat(2));
    }

    void invalidSignaturesRefused() {
        auto work = ThreeBeatWork();
        QVERIFY(!work->AddBeat(6, 3, 0));
        QVERIFY(!work->AddBeat(6, 0, 4));
        QVERIFY(!work->AddBeat(-1, 3, 4));
        QVERIFY(!work->AddBeat(2, 5, 4));  // duplicate bar
        QVERIFY(!work->ModifyBeat(1, 3, 0));
        QVERIFY(!work->ModifyBeat(1, 0, 4));
        QVERIFY(!work->ModifyBeat(3, 3, 4));
        // Marks can be reached through GetBeat without ModifyBeat, so the setters have to refuse
        // bad values themselves and keep the old 3/4.
        QVERIFY(!work->GetBeat(1)->SetDenominator(0));
        QVERIFY(!work->GetBeat(1)->SetNumerator(-2));
        QCOMPARE(work->GetBeat(1)->GetNumerator(), 3);
        QCOMPARE(work->GetBeat(1)->GetDenominator(), 4);
        QVERIFY(!work->RemoveBeat(0));  // the opening signature stays
        QVERIFY(work->RemoveBeat(1));
        QCOMPARE(work->GetBeatCount(), 2);
        QCOMPARE(work->BarToTick(4), 7680);
    }

    // Signatures no dialog offers (a MIDI file may carry them) convert without
    // a division by zero or an overflow.
    void extremeSignatures_data() {
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("bar");        // TickToBar(tick)
        QTest::addColumn<int>("bar2Start");  // start of the 4/4 mark at bar 2
        QTest::addColumn<int>("bar3Tick");   // BarToTick(3)
        constexpr int kMax = std::numeric_limits<int>::max();
        // The beat is held at 1 tick, so a bar is 4 ticks: tick 7 is in bar 1, bar 2 starts at 8,
        // and bar 3 at 8 + 1920 = 1928.
        QTest::newRow("4/4096") << 4 << 4096 << 7 << 1 << 8 << 1928;
        QTest::newRow("4/65536") << 4 << 65536 << 7 << 1 << 8 << 1928;
        // 480 ticks times this numerator does not fit an int, so the bar length and the starts
        // after it must stop at the largest int instead of wrapping to negative ticks.
        QTest::newRow("huge numerator saturates") << kMax << 4 << 1000000 << 0 << kMax << kMax;
    }
    void extremeSignatures() {
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, tick);
        QFETCH(int, bar);
        QFETCH(int, bar2Start);
        QFETCH(int, bar3Tick);
        auto work = std::make_shared<Work>();
        work->AddTempo(0, 120.0f);
        QVERIFY(work->AddBeat(0, numerator, denominator));
        QVERIFY(work->AddBeat(2, 4, 4));
        work->SetDuration(1 << 30);
        QCOMPARE(work->TickToBar(tick), bar);
        QCOMPARE(work->GetBeatTick(work->GetBeat(1)), bar2Start);
        QCOMPARE(work->BarToTick(3), bar3Tick);
        QVERIFY(work->TickToBar(std::numeric_limits<int>::max()) >= 2);
        QVERIFY(work->GetAdsorbTicks(work->GetBeatAtTick(tick)) >= 1);
    }

    // A new Work converts as if it held 120 BPM and 4/4, yet looking up a mark still gives null:
    // the defaults live in the arithmetic, not in the list.
    void conversionsWithoutMarks() {
        Work work;
        QCOMPARE(work.TickToTime(960), 1.0);
        QCOMPARE(work.TimeToTick(1.0), 960);
        QCOMPARE(work.TickToBar(3840), 2);
        QCOMPARE(work.BarToTick(2), 3840);
        QCOMPARE(work.GetBeatAtTick(100), std::shared_ptr<Beat>());
        QCOMPARE(work.GetAdsorbTicks(nullptr), 240);
        // A mark built with bad values never makes a conversion divide by zero.
        QCOMPARE(work.GetBarTicks(std::make_shared<Beat>(0, 0, 0)), 480);
    }

    // The step starts as 1920 / cells. Without triplets it is capped at one beat, so 1 and 2 cells
    // in 4/4 both give 480. Triplets take two thirds, 240 * 2 / 3 = 160, and skip the cap: a whole
    // note gives 1280. Zero cells must not be divided by; with triplets they give 320, two thirds
    // of a quarter.
    void adsorb_data() {
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<bool>("triplets");
        QTest::addColumn<int>("step");
        QTest::newRow("8ths 4/4") << 8 << 4 << 4 << false << 240;
        QTest::newRow("16ths 4/4") << 16 << 4 << 4 << false << 120;
        QTest::newRow("quarters 4/4") << 4 << 4 << 4 << false << 480;
        QTest::newRow("whole 4/4, never coarser than a beat") << 1 << 4 << 4 << false << 480;
        QTest::newRow("halves 4/4") << 2 << 4 << 4 << false << 480;
        QTest::newRow("8ths 6/8") << 8 << 6 << 8 << false << 240;
        QTest::newRow("32nds 6/8") << 32 << 6 << 8 << false << 60;
        QTest::newRow("triplet 8ths 4/4") << 8 << 4 << 4 << true << 160;
        QTest::newRow("triplet quarters 4/4") << 4 << 4 << 4 << true << 320;
        QTest::newRow("triplet whole 4/4") << 1 << 4 << 4 << true << 1280;
        QTest::newRow("triplet 16ths 4/4") << 16 << 4 << 4 << true << 80;
        QTest::newRow("triplet 8ths 6/8") << 8 << 6 << 8 << true << 160;
        QTest::newRow("no cells, triplets") << 0 << 4 << 4 << true << 320;
    }
    void adsorb() {
        QFETCH(int, cells);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(bool, triplets);
        QFETCH(int, step);
        Work work;
        work.SetPianoCells(cells);
        work.SetTriplets(triplets);
        QCOMPARE(work.GetAdsorbTicks(std::make_shared<Beat>(0, numerator, denominator)), step);
    }

    // Keys are stored by bar but asked for by tick, so the signatures decide the answer: bar 3
    // starts at 3840 + 1440 = 5280.
    void keysByBar() {
        auto work = ThreeBeatWork();
        QVERIFY(work->AddTone(3, QStringLiteral("G大调")));
        QVERIFY(work->AddTone(0, QStringLiteral("C大调")));
        QVERIFY(!work->AddTone(3, QStringLiteral("D大调")));
        QCOMPARE(work->GetTone(0)->GetKey(), QStringLiteral("C大调"));
        QCOMPARE(work->GetToneAtTick(5279)->GetKey(), QStringLiteral("C大调"));
        QCOMPARE(work->GetToneAtTick(5280)->GetKey(), QStringLiteral("G大调"));
        QVERIFY(work->ModifyTone(1, QStringLiteral("A小调")));
        QVERIFY(!work->ModifyTone(2, QStringLiteral("A小调")));
        // The opening key can be removed, unlike the opening tempo or signature. The mark left
        // starts at bar 3, so tick 0 has no key.
        QVERIFY(work->RemoveTone(0));
        QCOMPARE(work->GetToneAtTick(0), std::shared_ptr<Tone>());
    }

    // ignoreMessage must come before the call that logs, and Qt Test fails the test if the message
    // never arrives, so each pair checks the log and the result. The work holds only tempos, which
    // makes index 0 invalid for beats and tones.
    void invalidIndexesLogAndReturnNull() {
        auto work = ThreeTempoWork();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("get tempo invalid index: .*-1"));
        QCOMPARE(work->GetTempo(-1), std::shared_ptr<Tempo>());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("get beat invalid index: .*0"));
        QCOMPARE(work->GetBeat(0), std::shared_ptr<Beat>());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("remove tone invalid index: .*0"));
        QVERIFY(!work->RemoveTone(0));
    }
};

// Supplies a main without an application object. The moc file is included after it because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_APPLESS_MAIN(TestTimeMap)
#include "test_time_map.moc"
