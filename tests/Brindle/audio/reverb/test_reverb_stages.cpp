// The reverb stages (the common base, early reflections, the hall and room
// tails, the comb reverberators, the plate tank) rendered offline: mix
// formula, pre-delay, reflection pattern, decay times, clean and bounded
// samples, repeatable renders and tails that survive changes.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Brindle/audio/reverb/ReverbTestSupport.h"
#include "audio/reverb/stages/CombReverb.h"
#include "audio/reverb/stages/CombReverbB.h"
#include "audio/reverb/stages/EarlyReflections.h"
#include "audio/reverb/stages/HallTail.h"
#include "audio/reverb/stages/PlateTank.h"
#include "audio/reverb/stages/RoomTail.h"

using namespace audio::reverb;
using vynoa::test::Stereo;

namespace {

// The default rate. Some rows of the decay tests pass another one, and frames() then needs that
// rate too.
constexpr double kRate = 48000.0;

// Cuts off a fraction of a sample. Without a second argument it counts at 48 kHz, whatever rate
// the stage runs at.
size_t frames(double seconds, double rate = kRate)
{
    return size_t(seconds * rate);
}

// A stage whose wet signal is its (pre-delayed) input, to see the base alone.
class PassStage : public ReverbStage {
public:
    // The rate is set here because the tests give the pre-delay in milliseconds: 10 ms has to
    // become 480 samples.
    PassStage() { setSampleRate(kRate); }

protected:
    // The hooks for buffers and coefficients have nothing to do, as this stage holds neither; what
    // a render shows is the base's pre-delay, fades and mix.
    void resize(bool) override {}
    void update() override {}
    void clear() override {}
    void processWet(const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        std::copy(inL, inL + n, outL);
        std::copy(inR, inR + n, outR);
    }
};

// Wet only, unfiltered, tails kept: what the measurements want to see.
void plain(ReverbStage& stage, double rate)
{
    stage.setMuteOnChange(false);
    // The wet level is in dB and the dry level is a plain factor, so 0.0 means full level for one
    // and silence for the other. With a width of 1 the wet sides do not blend, so left and right
    // can be measured on their own.
    stage.setwet(0.0);
    stage.setdryr(0.0);
    stage.setwidth(1.0);
    stage.setSampleRate(rate);
}

std::unique_ptr<HallTail> makeTail(double rate, double rt60, double size)
{
    auto tail = std::make_unique<HallTail>();
    plain(*tail, rate);
    // The capacity comes before the size because a size above the capacity is cut down to it. The
    // second value is the longest pre-delay in milliseconds.
    tail->setCapacity(1.0, 100.0);
    tail->setRSFactor(size);
    tail->setrt60(rt60);
    tail->setidiffusion1(0.57);
    tail->setapfeedback(0.57);
    // Corners at 0 and 1e9 Hz keep the output filters away from the signal, so that a measured
    // decay is that of the loop.
    tail->setoutputhpf(0.0);
    tail->setoutputlpf(1e9);
    tail->setlfofactor(0.1);
    tail->setspinfactor(0.1);
    tail->setspin(2.1);
    tail->setwander(17.0);
    return tail;
}

std::unique_ptr<EarlyReflections> makeEarly(double rate, double size)
{
    auto er = std::make_unique<EarlyReflections>();
    plain(*er, rate);
    // Reflection sizes here go up to 4, so the capacity is larger than for the hall.
    er->setCapacity(8.0, 100.0);
    er->setRSFactor(size);
    // A short LR delay as the default; the pattern test sets a longer one that it can measure.
    er->setLRDelay(0.3);
    er->setLRCrossApFreq(750.0, 4.0);
    er->setDiffusionApFreq(150.0, 4.0);
    er->setoutputhpf(0.0);
    er->setoutputlpf(1e9);
    return er;
}

std::unique_ptr<RoomTail> makeRoom(double rate, double rt60, double size)
{
    auto room = std::make_unique<RoomTail>();
    plain(*room, rate);
    // Has to cover the largest room used below, which is size 4.0.
    room->setCapacity(4.0, 100.0);
    room->setRSFactor(size);
    room->setrt60(rt60);
    room->setidiffusion1(0.8);
    room->setodiffusion1(0.8);
    room->setdamp(1e9);  // one decay for every frequency
    room->setoutputdamp(1e9);
    room->setspin(3.1);
    room->setwander(0.16);
    room->setspin2(3.6);
    room->setwander2(0.16);
    return room;
}

// Works for both comb reverberators because they offer the same setters; the type is chosen by the
// caller at compile time.
template <typename Comb>
std::unique_ptr<Comb> makeComb(double rate, double rt60, double size)
{
    auto comb = std::make_unique<Comb>();
    plain(*comb, rate);
    comb->setCapacity(1.0, 100.0);
    comb->setRSFactor(size);
    comb->setrt60(rt60);
    comb->setdamp(1e9);
    return comb;
}

std::unique_ptr<PlateTank> makePlate(double rate, double rt60, double size)
{
    auto plate = std::make_unique<PlateTank>();
    plain(*plate, rate);
    plate->setCapacity(1.0, 100.0);
    plate->setRSFactor(size);
    plate->setrt60(rt60);
    plate->setdamp(1e9);
    plate->setoutputdamp(1e9);
    return plate;
}

// The stages by name: "early", "hall", "room", "comb", "comb b", "plate";
// `rt60` and `size` where they apply (size 0: the stage's own default).
std::unique_ptr<ReverbStage> makeStage(const QString& kind, double rt60 = 1.0, double size = 0.0,
                                       double rate = kRate)
{
    // The reflections have no decay time, so rt60 is dropped for "early".
    if (kind == "early") {
        return makeEarly(rate, size > 0.0 ? size : 4.0);
    }
    if (kind == "room") {
        return makeRoom(rate, rt60, size > 0.0 ? size : 1.5);
    }
    if (kind == "comb") {
        return makeComb<CombReverb>(rate, rt60, size > 0.0 ? size : 1.0);
    }
    if (kind == "comb b") {
        return makeComb<CombReverbB>(rate, rt60, size > 0.0 ? size : 1.0);
    }
    if (kind == "plate") {
        return makePlate(rate, rt60, size > 0.0 ? size : 1.0);
    }
    // "hall" ends up here, and so would a name that none of the branches above knows.
    return makeTail(rate, rt60, size > 0.0 ? size : 0.5);
}

// Sets the decay time of any stage but the reflections.
void setDecay(ReverbStage& stage, double rt60)
{
    // The stages are handled through their base class, which is not used to set a decay time, so
    // the concrete type is looked up first. A stage that matches no cast is left unchanged.
    if (auto* hall = dynamic_cast<HallTail*>(&stage)) {
        hall->setrt60(rt60);
    } else if (auto* room = dynamic_cast<RoomTail*>(&stage)) {
        room->setrt60(rt60);
    } else if (auto* comb = dynamic_cast<CombReverb*>(&stage)) {
        comb->setrt60(rt60);
    } else if (auto* plate = dynamic_cast<PlateTank*>(&stage)) {
        plate->setrt60(rt60);
    }
}

// Reflections: local peaks of |x| above `floor` that dominate 2 ms around
// them; returns their times in ms and sizes.
std::vector<std::pair<double, float>> reflections(const std::vector<float>& x, float floor)
{
    std::vector<std::pair<double, float>> found;
    // 2 ms are 96 samples at kRate, so the signal passed in has to be rendered at that rate.
    const int reach = int(0.002 * kRate);
    for (int i = 0; i < int(x.size()); ++i) {
        const float v = std::fabs(x[size_t(i)]);
        if (v < floor) {
            continue;
        }
        bool dominant = true;
        // The search stops at the first neighbour that beats sample i. Of equal peaks within reach
        // only the earliest counts, since an equal value passes only when it comes later (j > i);
        // a reflection with two samples of the same height is thus found once.
        for (int j = std::max(0, i - reach); j < std::min(int(x.size()), i + reach) && dominant; ++j) {
            dominant = j == i || std::fabs(x[size_t(j)]) < v || (std::fabs(x[size_t(j)]) == v && j > i);
        }
        if (dominant) {
            found.emplace_back(1000.0 * i / kRate, v);
        }
    }
    return found;
}

// Returns the length of x when nothing exceeds the level. In the pattern test that is 500 ms, far
// from any expected time, so a missing signal fails the check instead of passing unnoticed.
size_t firstAbove(const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > level) {
            return i;
        }
    }
    return x.size();
}

}  // namespace

// The tests build a stage with the helpers above, pass signals through it with RenderStage and
// judge the samples. A stage keeps its state between renders: a second render carries on the tail
// of the first unless mute() is called in between, and several tests depend on one or the other.
class TestReverbStages : public QObject {
    Q_OBJECT
private slots:
    // The widths cover the three cases of the mix: 1 keeps the sides apart, 0 gives both the same
    // wet signal, and above 1 some of the other side is subtracted.
    void mixFollowsLevels_data()
    {
        QTest::addColumn<double>("wetDb");
        QTest::addColumn<double>("dry");
        QTest::addColumn<double>("width");
        QTest::newRow("wet only, full width") << 0.0 << 0.0 << 1.0;
        QTest::newRow("mixed, narrower") << -6.0 << 0.5 << 0.8;
        QTest::newRow("mono") << 0.0 << 1.0 << 0.0;
        QTest::newRow("wider than the source") << -20.0 << 0.25 << 1.5;
    }
    void mixFollowsLevels()
    {
        QFETCH(double, wetDb);
        QFETCH(double, dry);
        QFETCH(double, width);
        PassStage stage;
        stage.setwet(wetDb);
        stage.setdryr(dry);
        stage.setwidth(width);
        // Allows for the rounding of a trip from dB to a factor and back.
        QVERIFY(std::fabs(stage.getwet() - wetDb) < 1e-9);
        const Stereo in = vynoa::test::Noise(1000, 0.8f, 7u);
        const Stereo out = vynoa::test::RenderStage(stage, in, 100);
        const double wet = std::pow(10.0, wetDb / 20.0);
        // The width splits the wet level between the own side and the other one. At 0.8 the shares
        // are 0.9 and 0.1, at 0 they are 0.5 each, and at 1.5 they are 1.25 and -0.25.
        const double wet1 = wet * (width / 2.0 + 0.5);
        const double wet2 = wet * (1.0 - width) / 2.0;
        // The check begins at sample 0, so levels set before the first render have to be in force
        // at once; fades are for changes made while the stage runs.
        for (size_t i = 0; i < in.size(); ++i) {
            QVERIFY(std::fabs(out.left[i] - (in.left[i] * wet1 + in.right[i] * wet2 + in.left[i] * dry)) < 1e-6);
            QVERIFY(std::fabs(out.right[i] - (in.right[i] * wet1 + in.left[i] * wet2 + in.right[i] * dry)) < 1e-6);
        }
    }

    // Three ways to make the wet signal jump: blending the sides, turning the sign of the level,
    // and reading another place in the pre-delay.
    void changesWhileRunningFade_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("width") << "width";
        QTest::newRow("wet") << "wet";
        QTest::newRow("pre-delay") << "pre-delay";
    }
    void changesWhileRunningFade()
    {
        // A slow tone on the left, its inverse on the right: each change
        // below would jump the output by about the tone's level.
        QFETCH(QString, change);
        PassStage stage;
        stage.setCapacity(1.0, 100.0);
        stage.setPreDelay(5.0);
        // 0.2 s holds ten whole cycles of 50 Hz, so rendering the same input twice continues the
        // tone without a break. The 5 ms pre-delay is a quarter cycle, which puts the wet tone at
        // a peak right where the change happens.
        const Stereo tone = vynoa::test::Sine(frames(0.2), 50.0, kRate, 1.0f);
        Stereo in{tone.left, tone.left};
        for (float& v : in.right) {
            v = -v;
        }
        const Stereo before = vynoa::test::RenderStage(stage, in, 480);
        if (change == "width") {
            // With the right side the inverse of the left, a mono wet signal cancels to 0.
            stage.setwidth(0.0);
        } else if (change == "wet") {
            // Turns the wet signal over, from one peak to the opposite one.
            stage.setwetr(-1.0);
        } else {
            // 75 ms is 3.75 cycles, so the new place in the tone is at the opposite peak from the
            // old one at 0.25 cycles.
            stage.setPreDelay(75.0);
        }
        const Stereo after = vynoa::test::RenderStage(stage, in, 480);
        // Begins with the last sample before the change, so that the step across the join is
        // measured too.
        std::vector<float> joined(before.left.end() - 1, before.left.end());
        joined.insert(joined.end(), after.left.begin(), after.left.end());
        // The steepest step of the tone itself, about 0.0065. The limit of four times that, 0.026,
        // admits a fade but not a jump.
        const float toneStep = float(2.0 * M_PI * 50.0 / kRate);
        QVERIFY2(vynoa::test::MaxStep(joined, 1, joined.size()) < 4.0f * toneStep,
                 qPrintable(QString::number(vynoa::test::MaxStep(joined, 1, joined.size()))));
    }

    // At 48 kHz the 10 ms are 480 samples, so the wet half of the impulse lands on index 480 while
    // the dry part stays at 0.
    void preDelayDelaysWetOnly()
    {
        PassStage stage;
        stage.setCapacity(1.0, 100.0);
        stage.setwetr(0.5);
        stage.setdryr(1.0);
        stage.setPreDelay(10.0);
        const Stereo out = vynoa::test::RenderStage(stage, vynoa::test::Impulse(2000), 64);
        QCOMPARE(out.left[0], 1.0f);    // dry at once
        QCOMPARE(out.left[480], 0.5f);  // wet 10 ms later
        // Samples 1 to 479 have to be exactly silent: the dry impulse is over and the wet one has
        // not arrived.
        QCOMPARE(vynoa::test::Peak(std::vector<float>(out.left.begin() + 1, out.left.begin() + 480)), 0.0f);
        // Limited to the 100 ms given to setCapacity().
        stage.setPreDelay(1000.0);
        QCOMPARE(stage.getPreDelay(), 100.0);
        // A negative size must not take effect; the stage stays at 1.0.
        stage.setRSFactor(-1.0);
        QCOMPARE(stage.getRSFactor(), 1.0);
        stage.setRSFactor(5.0);
        QCOMPARE(stage.getRSFactor(), 1.0);  // the capacity's largest size
    }

    void earlyReflectionPattern_data()
    {
        QTest::addColumn<double>("size");
        QTest::newRow("size 1") << 1.0;
        QTest::newRow("size 2.5") << 2.5;
    }
    void earlyReflectionPattern()
    {
        QFETCH(double, size);
        auto er = makeEarly(kRate, size);
        // Much longer than the 0.3 ms default, so that the delay stands out clearly from the 0.5
        // ms tolerance used below.
        er->setLRDelay(5.0);
        QVERIFY(er->loadPresetReflection(1));
        // An unknown preset is refused, and preset 1 stays selected.
        QVERIFY(!er->loadPresetReflection(7));
        QCOMPARE(er->getPresetReflection(), 1);
        Stereo left = vynoa::test::Impulse(frames(0.5));
        // With the right input silent, whatever comes out on the right has crossed over from the
        // left.
        std::fill(left.right.begin(), left.right.end(), 0.0f);
        const Stereo fromLeft = vynoa::test::RenderStage(*er, left, 512);

        // Six reflections between 20 and 80 ms (times the size), falling.
        const auto found = reflections(fromLeft.left, 0.1f);
        QCOMPARE(int(found.size()), 6);
        // The times scale with the size: at 2.5 the window is 50 to 200 ms, which fits well into
        // the half second rendered.
        for (size_t k = 0; k < found.size(); ++k) {
            QVERIFY2(found[k].first >= 20.0 * size && found[k].first <= 80.0 * size,
                     qPrintable(QString::number(found[k].first)));
            QVERIFY(k == 0 || found[k].second < found[k - 1].second);
        }
        // The other side hears them the LR delay later.
        const double crossMs = 1000.0 * double(firstAbove(fromLeft.right, 0.05f)) / kRate;
        QVERIFY2(std::fabs(crossMs - (found[0].first + 5.0)) < 0.5, qPrintable(QString::number(crossMs)));

        // The right side's own pattern comes slightly later.
        er->mute();
        Stereo right = vynoa::test::Impulse(frames(0.5));
        std::fill(right.left.begin(), right.left.end(), 0.0f);
        const Stereo fromRight = vynoa::test::RenderStage(*er, right, 512);
        const auto rightFound = reflections(fromRight.right, 0.1f);
        QCOMPARE(int(rightFound.size()), 6);
        QVERIFY(rightFound.front().first > found.front().first);
        QVERIFY(rightFound.back().first > found.back().first);
    }

    // The rows at other rates check that the decay is a length of time and not a number of
    // samples; the size rows check that it does not change with the length of the loops.
    void tailDecayFollowsRt60_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rt60");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("rate");
        QTest::newRow("hall 0.5 s, small") << "hall" << 0.5 << 0.3 << kRate;
        QTest::newRow("hall 1.2 s") << "hall" << 1.2 << 0.5 << kRate;
        QTest::newRow("hall 2.4 s") << "hall" << 2.4 << 0.5 << kRate;
        QTest::newRow("hall 5 s, large") << "hall" << 5.0 << 1.0 << kRate;
        QTest::newRow("hall 2.4 s at 22050 Hz") << "hall" << 2.4 << 0.5 << 22050.0;
        QTest::newRow("hall 2.4 s at 96000 Hz") << "hall" << 2.4 << 0.5 << 96000.0;
        QTest::newRow("room 0.6 s, medium") << "room" << 0.6 << 1.2 << kRate;
        QTest::newRow("room 1 s, large") << "room" << 1.0 << 2.0 << kRate;
        QTest::newRow("room 3 s, largest") << "room" << 3.0 << 4.0 << kRate;
        QTest::newRow("room 1 s at 96000 Hz") << "room" << 1.0 << 2.0 << 96000.0;
        QTest::newRow("comb 0.6 s") << "comb" << 0.6 << 1.0 << kRate;
        QTest::newRow("comb 2 s, smaller") << "comb" << 2.0 << 0.7 << kRate;
        QTest::newRow("comb 1 s at 44100 Hz") << "comb" << 1.0 << 1.0 << 44100.0;
        QTest::newRow("comb b 0.6 s") << "comb b" << 0.6 << 1.0 << kRate;
        QTest::newRow("comb b 2 s") << "comb b" << 2.0 << 1.0 << kRate;
        QTest::newRow("plate 1 s") << "plate" << 1.0 << 1.0 << kRate;
        QTest::newRow("plate 3 s") << "plate" << 3.0 << 1.0 << kRate;
        QTest::newRow("plate 2 s, smaller, at 44100 Hz") << "plate" << 2.0 << 0.6 << 44100.0;
    }
    void tailDecayFollowsRt60()
    {
        QFETCH(QString, kind);
        QFETCH(double, rt60);
        QFETCH(double, size);
        QFETCH(double, rate);
        auto tail = makeStage(kind, rt60, size, rate);
        // The render is a second longer than the decay, and its length is counted at the stage's
        // own rate.
        const Stereo out = vynoa::test::RenderStage(*tail, vynoa::test::Impulse(frames(rt60 + 1.0, rate)), 4096);
        for (const auto* channel : {&out.left, &out.right}) {
            // The fall from -5 to -30 dB is 25 of the 60 dB that define rt60: for 2.4 s that
            // stretch lasts 1 s. The result may be off by 10%, so 2.16 to 2.64 s would pass there.
            const double measured = vynoa::test::DecayTime(*channel, rate, -5.0, -30.0);
            QVERIFY2(std::fabs(measured / rt60 - 1.0) < 0.1, qPrintable(QString::number(measured)));
        }
    }

    // The factors multiply rt60 below and above the crossovers. With 1.5 s the warm row asks for
    // 3.375 s of bass and 0.45 s of treble, the bright row for 0.75 s and 3 s.
    void tailBandDecayFollowsFactors_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("warm (long bass, short treble)") << 2.25 << 0.3;
        QTest::newRow("bright (short bass, long treble)") << 0.5 << 2.0;
    }
    void tailBandDecayFollowsFactors()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        const double rt60 = 1.5;
        auto tail = makeTail(kRate, rt60, 0.5);
        tail->setxover_low(700.0);
        tail->setxover_high(4600.0);
        tail->setrt60_factor_low(low);
        tail->setrt60_factor_high(high);
        // The longest band sets the length: 1.5·2.25 + 1 = 4.375 s in the warm row.
        const Stereo out = vynoa::test::RenderStage(*tail, vynoa::test::Impulse(frames(rt60 * std::max(low, high) + 1.0)), 4096);
        // The three bands stay well clear of the crossovers at 700 and 4600 Hz, where the decay
        // passes from one time to the other.
        const double bass = vynoa::test::DecayTime(vynoa::test::Band(out.left, kRate, 0.0, 150.0), kRate);
        const double mid = vynoa::test::DecayTime(vynoa::test::Band(out.left, kRate, 1300.0, 2400.0), kRate);
        const double treble = vynoa::test::DecayTime(vynoa::test::Band(out.left, kRate, 10000.0, 0.0), kRate);
        const QString got = QString("bass %1 mid %2 treble %3").arg(bass).arg(mid).arg(treble);
        // The mid band follows rt60 closely. The bands beyond the crossovers
        // get within 25%: the shelves are not at full depth right after the
        // crossover, and the allpass in each line delays the lowest
        // frequencies more than its length, which stretches the bass.
        QVERIFY2(std::fabs(mid / rt60 - 1.0) < 0.1, qPrintable(got));
        QVERIFY2(std::fabs(bass / (rt60 * low) - 1.0) < 0.25, qPrintable(got));
        QVERIFY2(std::fabs(treble / (rt60 * high) - 1.0) < 0.25, qPrintable(got));
    }

    void tailLoopGainStaysBelowOne()
    {
        // Overlapping crossovers with long decays in both shelves: each shelf
        // alone is below 1, their product would not be.
        auto tail = makeTail(kRate, 30.0, 1.0);
        // 100 times 30 s asks for a decay of 3000 s in each shelf, a loop gain so close to 1 that
        // two of them together have no room left.
        tail->setrt60_factor_low(100.0);
        tail->setrt60_factor_high(100.0);
        // The low crossover lies above the high one on purpose: between 300 and 8000 Hz both
        // shelves act on the same frequencies.
        tail->setxover_low(8000.0);
        tail->setxover_high(300.0);
        // Each delay line has its own loop gain, so one line above the limit would be enough to
        // let the tail grow. The 1e-6 allows for rounding.
        for (int i = 0; i < HallTail::kLines; ++i) {
            QVERIFY2(tail->peakLoopGain(i) <= HallTail::kMaxLoopGain + 1e-6,
                     qPrintable(QString::number(tail->peakLoopGain(i), 'g', 10)));
        }
        // Checks by ear of the samples what the computed gains promise: full-scale noise for 20 s
        // gives a growing loop time to show itself.
        const Stereo out = vynoa::test::RenderStage(*tail, vynoa::test::Noise(frames(20.0), 1.0f, 3u), 1024);
        QVERIFY(vynoa::test::Peak(out.left) < 100.0f);
        QVERIFY(vynoa::test::AllNormal(out.left) && vynoa::test::AllNormal(out.right));
    }

    void longNoiseStaysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("size");
        QTest::newRow("room, largest, most bass boost") << "room" << 4.0;
        QTest::newRow("comb") << "comb" << 1.0;
        QTest::newRow("comb b") << "comb b" << 1.0;
        QTest::newRow("plate") << "plate" << 1.0;
    }
    void longNoiseStaysBounded()
    {
        // A minute of full-scale noise at the longest decay: the loops must
        // settle at a steady level, whatever they boost.
        QFETCH(QString, kind);
        QFETCH(double, size);
        auto stage = makeStage(kind, 30.0, size);
        if (auto* room = dynamic_cast<RoomTail*>(stage.get())) {
            // Far more boost than the loop can bear. The stage has to cut it down to what its
            // decay leaves room for, yet keep some of it, hence the two limits on the effective
            // value.
            room->setbassboost(1e6);
            room->setbassfreq(1000.0);
            QVERIFY(room->effectiveBassBoost() > 0.0);
            QVERIFY(room->effectiveBassBoost() < 0.1);
        }
        const Stereo out = vynoa::test::RenderStage(*stage, vynoa::test::Noise(frames(60.0), 1.0f, 31u), 1024);
        QVERIFY(vynoa::test::AllNormal(out.left) && vynoa::test::AllNormal(out.right));
        const float peak = std::max(vynoa::test::Peak(out.left), vynoa::test::Peak(out.right));
        QVERIFY2(peak < 50.0f, qPrintable(QString::number(peak)));
        // Noise builds up in a loop as fast as a tail dies away. With a decay of 30 s, what is
        // still missing after 40 s has shrunk by 80 dB, so the two spans should be equally loud; a
        // loop gain above 1 would make the second one louder.
        const double earlier = vynoa::test::Rms(out.left, frames(40.0), frames(50.0));
        const double last = vynoa::test::Rms(out.left, frames(50.0), frames(60.0));
        QVERIFY2(last < 1.2 * earlier, qPrintable(QString("%1 then %2").arg(earlier).arg(last)));
    }

    void samplesStayClean_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("early reflections") << "early";
        QTest::newRow("hall tail") << "hall";
        QTest::newRow("room tail") << "room";
        QTest::newRow("comb reverb") << "comb";
        QTest::newRow("comb reverb b") << "comb b";
        QTest::newRow("plate tank") << "plate";
    }
    void samplesStayClean()
    {
        // A noise burst dies away: on its way down no sample may turn
        // subnormal, and the stage ends in true silence.
        QFETCH(QString, kind);
        auto stage = makeStage(kind);
        // One second of noise followed by seven of silence, which leaves the tail time to sink
        // through the range of tiny values.
        const Stereo out = vynoa::test::RenderStage(*stage, vynoa::test::Noise(frames(8.0), 1.0f, 11u, frames(1.0)), 777);
        QVERIFY(vynoa::test::AllNormal(out.left));
        QVERIFY(vynoa::test::AllNormal(out.right));
        // The comparison is with exactly 0. A loop that only multiplies would still hold about
        // 1e-18 of its level after six seconds at rt60 = 1 s, so tiny values have to be cut to 0
        // somewhere on the way.
        QCOMPARE(vynoa::test::Peak(std::vector<float>(out.left.end() - frames(1.0), out.left.end())), 0.0f);

        // NaN, Inf and huge samples in the input are taken as 0 and ±1e5.
        Stereo bad = vynoa::test::Noise(frames(0.5), 0.5f, 5u);
        // The twin gets by hand the values that the guard should produce, so both renders have to
        // agree sample by sample.
        Stereo same = bad;
        bad.left[100] = std::nanf("");
        same.left[100] = 0.0f;
        bad.right[200] = INFINITY;
        same.right[200] = kLargestInput;
        bad.left[300] = -1e30f;
        same.left[300] = -kLargestInput;
        // A subnormal input, which counts as 0.
        bad.right[400] = 1e-42f;
        same.right[400] = 0.0f;
        // Both renders have to start from the same empty state, or the tail of the earlier one
        // would make them differ.
        stage->mute();
        const Stereo fromBad = vynoa::test::RenderStage(*stage, bad, 512);
        stage->mute();
        const Stereo fromSame = vynoa::test::RenderStage(*stage, same, 512);
        // An exact comparison, which a NaN in either render would also fail, as NaN is unequal to
        // itself.
        QVERIFY(fromBad.left == fromSame.left && fromBad.right == fromSame.right);
        QVERIFY(vynoa::test::AllNormal(fromBad.left) && vynoa::test::AllNormal(fromBad.right));
    }

    // Longer decays are included because they keep more of the past in the loops, so anything that
    // mute() left behind would show for longer.
    void muteMakesRendersRepeat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rt60");
        QTest::newRow("early reflections") << "early" << 1.0;
        QTest::newRow("hall tail") << "hall" << 1.0;
        QTest::newRow("long hall tail") << "hall" << 8.0;
        QTest::newRow("room tail") << "room" << 1.0;
        QTest::newRow("comb reverb") << "comb" << 1.0;
        QTest::newRow("comb reverb b") << "comb b" << 3.0;
        QTest::newRow("plate tank") << "plate" << 2.0;
    }
    void muteMakesRendersRepeat()
    {
        // The same input cut into other blocks, after a mute or through a
        // fresh stage, gives the same samples.
        QFETCH(QString, kind);
        QFETCH(double, rt60);
        const Stereo in = vynoa::test::Noise(frames(1.5), 0.5f, 21u, frames(0.5));
        auto stage = makeStage(kind, rt60);
        // Three block sizes for one input: 300, 1024 and 4096. The samples can match only if the
        // result does not depend on where a block ends.
        const Stereo first = vynoa::test::RenderStage(*stage, in, 300);
        // For equal samples mute() has to put back everything that shapes the output, not just
        // empty the delay lines.
        stage->mute();
        const Stereo again = vynoa::test::RenderStage(*stage, in, 1024);
        auto fresh = makeStage(kind, rt60);
        const Stereo other = vynoa::test::RenderStage(*fresh, in, 4096);
        // Compared exactly, without a tolerance: a difference in the last bit is a failure.
        QVERIFY(first.left == again.left && first.right == again.right);
        QVERIFY(first.left == other.left && first.right == other.right);
    }

    void changesKeepTails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("muteOnChange");
        QTest::addColumn<QString>("change");
        QTest::newRow("hall size, tails kept") << "hall" << false << "size";
        QTest::newRow("hall rate, tails kept") << "hall" << false << "rate";
        QTest::newRow("hall size, muted") << "hall" << true << "size";
        QTest::newRow("hall rate, muted") << "hall" << true << "rate";
        QTest::newRow("room size") << "room" << false << "size";
        QTest::newRow("room rate") << "room" << false << "rate";
        QTest::newRow("room decay") << "room" << false << "decay";
        QTest::newRow("comb size") << "comb" << false << "size";
        QTest::newRow("comb decay") << "comb" << false << "decay";
        QTest::newRow("comb b rate") << "comb b" << false << "rate";
        QTest::newRow("plate size") << "plate" << false << "size";
        QTest::newRow("plate rate") << "plate" << false << "rate";
        QTest::newRow("plate decay") << "plate" << false << "decay";
    }
    void changesKeepTails()
    {
        QFETCH(QString, kind);
        QFETCH(bool, muteOnChange);
        QFETCH(QString, change);
        auto tail = makeStage(kind, 2.0);
        // makeStage() leaves muting off, so the row's choice has to be set after it.
        tail->setMuteOnChange(muteOnChange);
        // The noise ends at 0.3 s, so the span measured from 0.4 to 0.5 s holds only the tail.
        const Stereo burst = vynoa::test::Noise(frames(0.5), 0.5f, 9u, frames(0.3));
        const Stereo before = vynoa::test::RenderStage(*tail, burst, 512);
        if (change == "size") {
            // Going down to 0.8 of the present size stays within the capacity for each kind.
            tail->setRSFactor(0.8 * tail->getRSFactor());
        } else if (change == "rate") {
            tail->setSampleRate(44100.0);
        } else {
            setDecay(*tail, 1.5);
        }
        // The input is silent, so anything heard after the change comes from the tail kept in the
        // stage.
        const Stereo after = vynoa::test::RenderStage(*tail, vynoa::test::Silence(frames(0.2)), 512);
        const double was = vynoa::test::Rms(before.left, frames(0.4), frames(0.5));
        const double now = vynoa::test::Rms(after.left, 0, frames(0.1));
        // A muted stage has to be exactly silent, not just quiet.
        if (muteOnChange) {
            QCOMPARE(now, 0.0);
        } else {
            // A tail of 2 s falls by 3 dB in 0.1 s, to about 0.7, and with the decay cut to 1.5 s
            // by 4 dB, to about 0.63. The limit of 0.3 leaves room for the level shifting as the
            // lines are refitted, but a lost tail fails.
            QVERIFY2(now > 0.3 * was, qPrintable(QString("%1 after, %2 before").arg(now).arg(was)));
            QVERIFY(vynoa::test::AllNormal(after.left));
        }
    }
};

// As in any Qt test kept in a single source file, the moc output is included after the class it
// belongs to.
QTEST_GUILESS_MAIN(TestReverbStages)
#include "test_reverb_stages.moc"
