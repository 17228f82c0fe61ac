// The hall engine: presets reaching its stages, lazy parameter application,
// the output mix, decay per band, stability, block-length independence and
// changes while running.
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Brindle/audio/reverb/ReverbTestSupport.h"
#include "Brindle/audio/support/AllocationCounter.h"
#include "audio/reverb/HallDSP.h"
#include "audio/reverb/stages/WhiteNoise.h"

using audio::hall::HallDSP;
using vynoa::test::Stereo;

namespace {

// Drives HallDSP through its public calls: store parameters or load a preset, push audio through
// RenderEngine() in blocks, then read getters or measure the output. A parameter call only stores
// a request, and the stages see it on the next run that has channels, so tests that read stage
// getters render a short block first. The signal tests measure level, decay time or the largest
// step between samples, on noise with fixed seeds so that results repeat. Where two renders must
// match, they come from two fresh engines or have mute() between them, because an engine carries
// its tail from one render into the next.
constexpr double kRate = 48000.0;

// Truncates, does not round. A test at another rate must pass that rate: 3.0 * 2.4 + 1.0 = 8.2 s
// is 393600 frames at the default 48000 Hz, but 361620 at 44100 Hz.
size_t frames(double seconds, double rate = kRate)
{
    return size_t(seconds * rate);
}

// The tolerance is absolute while |b| is at most 1 and relative above that: 1e-6 for an expected
// 0.1, 0.00625 for an expected 6250. That absorbs the gap of about 1e-7 between a float parameter
// such as 2.4f and the double 2.4 in a table. Pass the expected value as b, since only b scales
// the tolerance. A NaN on either side gives false.
bool close(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the test of
// the same name, which then runs once per row and reads its row with QFETCH. Every test builds its
// own engine, so no state passes from one test or row to another.
class TestHallDSP : public QObject {
    Q_OBJECT
private slots:
    // The test walks its `got` list and looks up these numbers by position, so both lists must
    // keep the same length and order. In both rows the early size factor is eight times the
    // tail's: 4.0 to 0.5 and 2.4 to 0.3.
    void presetsReachTheStages_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVector<double>>("expected");
        // er size, tail size, width, pre-delay, diffusion, high-pass, low
        // crossover, low factor, low-pass, high crossover, high factor, spin,
        // wander, rt60, modulation, dry, early, late, send
        QTest::newRow("large") << 0 << "Large Vocal Hall"
                               << QVector<double>{4.0, 0.5, 1.0, 12, 80 / 140.0, 4, 700, 2.25, 6250, 4600,
                                                  0.3, 2.1, 17, 2.4, 0.1, 0, 0.1, 0.2, 0.23};
        QTest::newRow("small") << 1 << "Small Vocal Hall"
                               << QVector<double>{2.4, 0.3, 0.8, 4, 60 / 140.0, 4, 500, 1.25, 6250, 5200,
                                                  0.35, 3.1, 15, 1.2, 0.1, 0, 0.1, 0.2, 0.23};
    }
    void presetsReachTheStages()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QVector<double>, expected);
        HallDSP hall(kRate);
        QCOMPARE(hall.parameterCount(), HallDSP::kParameterCount);
        QCOMPARE(QString::fromStdString(hall.presets()[size_t(row)].name), name);
        hall.loadPreset(row);
        Stereo block = vynoa::test::Silence(64);
        // loadPreset() alone leaves the stages as they were. Running a block is what hands the
        // values over, so this render has to come before the getters are read; silence is enough,
        // as applying does not depend on the signal.
        vynoa::test::RenderEngine(hall, block, 64);
        const auto& er = hall.earlyReflections();
        const auto& tail = hall.tail();
        const std::vector<double> got{er.getRSFactor(), tail.getRSFactor(), tail.getwidth(), tail.getPreDelay(),
                                      tail.getidiffusion1(), tail.getoutputhpf(), tail.getxover_low(),
                                      tail.getrt60_factor_low(), tail.getoutputlpf(), tail.getxover_high(),
                                      tail.getrt60_factor_high(), tail.getspin(), tail.getwander(), tail.getrt60(),
                                      tail.getlfofactor(), hall.dryLevel(), hall.earlyLevel(), hall.lateLevel(),
                                      hall.sendLevel()};
        for (size_t i = 0; i < got.size(); ++i) {
            QVERIFY2(close(got[i], expected[int(i)]),
                     qPrintable(QString("value %1: %2, expected %3").arg(i).arg(got[i]).arg(expected[int(i)])));
        }
        // Both stages share width, filters and the allpass gains.
        QVERIFY(close(er.getwidth(), tail.getwidth()));
        QVERIFY(close(er.getoutputhpf(), tail.getoutputhpf()));
        QVERIFY(close(er.getoutputlpf(), tail.getoutputlpf()));
        QVERIFY(close(tail.getapfeedback(), tail.getidiffusion1()));
        QVERIFY(close(tail.getspinfactor(), tail.getlfofactor()));
        // The fixed stage setup.
        QCOMPARE(er.getPresetReflection(), 1);
        QVERIFY(!er.getMuteOnChange() && !tail.getMuteOnChange());
        QVERIFY(close(er.getLRDelay(), 0.3));
        QVERIFY(close(er.getLRCrossApFreq(), 750.0) && close(er.getLRCrossApBandwidth(), 4.0));
        QVERIFY(close(er.getDiffusionApFreq(), 150.0) && close(er.getDiffusionApBandwidth(), 4.0));
        // The stages give wet signal only, and the engine adds the dry part itself through
        // dryLevel(). A stage with a dry share of its own would let input through even at a dry
        // level of 0.
        QVERIFY(close(er.getwetr(), 1.0) && close(er.getdryr(), 0.0));
        QVERIFY(close(tail.getwetr(), 1.0) && close(tail.getdryr(), 0.0));
    }

    void firstRunAppliesEverything()
    {
        HallDSP hall(kRate);
        for (int i = 0; i < hall.parameterCount(); ++i) {
            // -1 marks a parameter that has not been handed to the stages yet. The constructor
            // stores the first preset's values, but applying them waits for the first run.
            QCOMPARE(hall.getAppliedValue(i), -1.0f);
            QCOMPARE(hall.getParameterValue(i), hall.presets()[0].values[size_t(i)]);
        }
        float* none[2] = {nullptr, nullptr};
        // A run without channels must return before the apply step, so the -1 marks survive it.
        // The one-frame render below then shows that the shortest real block applies the whole
        // set.
        hall.run(none, none, 16);  // no channels: nothing happens
        QCOMPARE(hall.getAppliedValue(0), -1.0f);
        Stereo block = vynoa::test::Silence(1);
        vynoa::test::RenderEngine(hall, block, 1);
        for (int i = 0; i < hall.parameterCount(); ++i) {
            QCOMPARE(hall.getAppliedValue(i), hall.getParameterValue(i));
        }
        QVERIFY(close(hall.tail().getrt60(), 2.4));
    }

    void onlyRealChangesAreApplied_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("from");
        QTest::addColumn<bool>("applied");
        // 0.3 and the next float above it differ by 3e-8, below the threshold;
        // 2.4 and its neighbour by 2.4e-7, above it.
        QTest::newRow("below epsilon") << int(HallDSP::kHighDecayFactor) << 0.3f << false;
        QTest::newRow("above epsilon") << int(HallDSP::kDecayTime) << 2.4f << true;
    }
    // A stored value reaches its stage only if it differs from the last applied one by more than a
    // small threshold. The first render applies the default preset, so `from` has to be that
    // preset's value for the parameter: 0.3 and 2.4 are the large hall's high factor and decay
    // time.
    void onlyRealChangesAreApplied()
    {
        QFETCH(int, index);
        QFETCH(float, from);
        QFETCH(bool, applied);
        HallDSP hall(kRate);
        Stereo block = vynoa::test::Silence(32);
        vynoa::test::RenderEngine(hall, block, 32);
        // One float step upward: 2^-25 from 0.3 and 2^-22 from 2.4. The two rows thus bracket the
        // threshold from both sides.
        const float to = std::nextafter(from, 10.0f);
        hall.setParameterValue(index, to);
        // The request is stored even when the step is too small to be applied; only the hand-over
        // to the stage is skipped.
        QCOMPARE(hall.getParameterValue(index), to);
        vynoa::test::RenderEngine(hall, block, 32);
        QCOMPARE(hall.getAppliedValue(index), applied ? to : from);
        const double inStage = index == HallDSP::kDecayTime ? hall.tail().getrt60() : hall.tail().getrt60_factor_high();
        // Comparing as double matters here: QCOMPARE tolerates a relative difference of about
        // 1e-12 for doubles but about 1e-5 for floats, so this is the check that tells two
        // neighbouring floats apart.
        QCOMPARE(inStage, double(applied ? to : from));
    }

    // Bad indices, values that are not finite and preset rows outside the list must leave the
    // stored values alone, so the loop still finds the first preset complete. Reading a bad index
    // gives 0.
    void badParametersAreIgnored()
    {
        HallDSP hall(kRate);
        hall.setParameterValue(HallDSP::kParameterCount, 5.0f);
        hall.setParameterValue(-1, 5.0f);
        hall.setParameterValue(HallDSP::kSize, std::nanf(""));
        hall.setParameterValue(HallDSP::kDecayTime, INFINITY);
        hall.loadPreset(2);
        hall.loadPreset(-1);
        QCOMPARE(hall.getParameterValue(HallDSP::kParameterCount), 0.0f);
        for (int i = 0; i < hall.parameterCount(); ++i) {
            QCOMPARE(hall.getParameterValue(i), hall.presets()[0].values[size_t(i)]);
        }
        // Values beyond a range are clamped into it when applied.
        hall.setParameterValue(HallDSP::kSize, 1000.0f);
        hall.setParameterValue(HallDSP::kPreDelay, -5.0f);
        hall.setParameterValue(HallDSP::kOutputLowPass, 1e9f);
        hall.setParameterValue(HallDSP::kModulation, 0.0f);
        Stereo block = vynoa::test::Silence(8);
        vynoa::test::RenderEngine(hall, block, 8);
        // The single size value 1000 ends at both stages' upper limits, 8.0 and 1.0. The pre-delay
        // stops at 0, the low-pass at half the sample rate, here 24000 Hz, and a modulation of 0
        // arrives as 0.001.
        QVERIFY(close(hall.earlyReflections().getRSFactor(), 8.0));
        QVERIFY(close(hall.tail().getRSFactor(), 1.0));
        QCOMPARE(hall.tail().getPreDelay(), 0.0);
        QVERIFY(close(hall.tail().getoutputlpf(), kRate / 2));
        QVERIFY(close(hall.tail().getlfofactor(), 0.001));
    }

    // Levels are percentages, so a dry value of 50 is a gain of 0.5. The send keeps its preset
    // level of 0.23, which shows that it adds nothing to the output once the early and late levels
    // are 0.
    void silentLevelsLeaveOnlyTheDrySignal()
    {
        HallDSP hall(kRate);
        hall.setParameterValue(HallDSP::kDry, 50.0f);
        hall.setParameterValue(HallDSP::kEarly, 0.0f);
        hall.setParameterValue(HallDSP::kLate, 0.0f);
        const Stereo in = vynoa::test::Noise(frames(1.0), 0.9f, 17u);
        const Stereo out = vynoa::test::RenderEngine(hall, in, 512);
        for (size_t i = 0; i < in.size(); ++i) {
            QCOMPARE(out.left[i], in.left[i] * 0.5f);
            QCOMPARE(out.right[i], in.right[i] * 0.5f);
        }
    }

    void blockLengthDoesNotMatter_data()
    {
        QTest::addColumn<int>("block");
        QTest::newRow("1") << 1;
        QTest::newRow("255") << 255;
        QTest::newRow("4096") << 4096;
        QTest::newRow("10000") << 10000;
    }
    // The reference runs all 96000 frames as one block. The vectors are compared with ==, so
    // parameter updates, modulation and delay handling must not depend on where a block ends, not
    // even by rounding.
    void blockLengthDoesNotMatter()
    {
        QFETCH(int, block);
        const Stereo in = vynoa::test::Noise(frames(2.0), 0.5f, 23u, frames(1.0));
        HallDSP whole(kRate);
        const Stereo expected = vynoa::test::RenderEngine(whole, in, int(in.size()));
        HallDSP cut(kRate);
        const Stereo got = vynoa::test::RenderEngine(cut, in, block);
        QVERIFY(got.left == expected.left);
        QVERIFY(got.right == expected.right);
    }

    void decayFollowsThePreset_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("rate");
        QTest::newRow("large") << 0 << kRate;
        QTest::newRow("small") << 1 << kRate;
        QTest::newRow("large at 44100 Hz") << 0 << 44100.0;
        QTest::newRow("small at 96000 Hz") << 1 << 96000.0;
    }
    // An impulse is rendered for three decay times plus a second, 8.2 s for the large hall, so
    // that the fall can be measured. The length is computed at the row's own rate.
    void decayFollowsThePreset()
    {
        QFETCH(int, row);
        QFETCH(double, rate);
        HallDSP hall(rate);
        hall.loadPreset(row);
        const auto& values = hall.presets()[size_t(row)].values;
        const double rt60 = values[HallDSP::kDecayTime];
        const Stereo out = vynoa::test::RenderEngine(hall, vynoa::test::Impulse(frames(3.0 * rt60 + 1.0, rate)), 512);
        for (const auto* channel : {&out.left, &out.right}) {
            // This band lies between the low and high crossovers of both presets (700 and 4600 Hz,
            // 500 and 5200 Hz), so neither decay factor acts on it and it should show the plain
            // decay time. The large hall may measure 2.16 to 2.64 s. The bass and treble bands lie
            // outside those crossovers.
            const double mid = vynoa::test::DecayTime(vynoa::test::Band(*channel, rate, 1200.0, 2400.0), rate);
            const double bass = vynoa::test::DecayTime(vynoa::test::Band(*channel, rate, 0.0, 150.0), rate);
            const double treble = vynoa::test::DecayTime(vynoa::test::Band(*channel, rate, 9000.0, 0.0), rate);
            const QString got = QString("bass %1 mid %2 treble %3").arg(bass).arg(mid).arg(treble);
            QVERIFY2(std::fabs(mid / rt60 - 1.0) < 0.1, qPrintable(got));
            // The low factor (above 1) lengthens the bass, the high factor
            // (below 1) shortens the treble.
            QVERIFY2(bass > 1.05 * mid, qPrintable(got));
            QVERIFY2(treble < 0.8 * mid, qPrintable(got));
        }
    }

    // The largest size with the longest decay feeds back the most energy, so a loop gain that is
    // too high would show here as growth. A full minute of full-scale noise gives slow growth time
    // to appear.
    void longNoiseAtTheLargestSizeStaysBounded()
    {
        HallDSP hall(kRate);
        hall.setParameterValue(HallDSP::kSize, hall.range(HallDSP::kSize).max);
        hall.setParameterValue(HallDSP::kDecayTime, hall.range(HallDSP::kDecayTime).max);
        const Stereo out = vynoa::test::RenderEngine(hall, vynoa::test::Noise(frames(60.0), 1.0f, 31u), 1024);
        QVERIFY(vynoa::test::AllNormal(out.left) && vynoa::test::AllNormal(out.right));
        const float peak = std::max(vynoa::test::Peak(out.left), vynoa::test::Peak(out.right));
        QVERIFY2(peak < 20.0f, qPrintable(QString::number(peak)));
        // Steady state: the last 10 s are no louder than the 10 s before.
        const double earlier = vynoa::test::Rms(out.left, frames(40.0), frames(50.0));
        const double last = vynoa::test::Rms(out.left, frames(50.0), frames(60.0));
        QVERIFY2(last < 1.2 * earlier, qPrintable(QString("%1 then %2").arg(earlier).arg(last)));
    }

    void everySettingStaysBounded_data()
    {
        QTest::addColumn<int>("corner");
        QTest::newRow("all lowest") << 0;
        QTest::newRow("all highest") << 1;
        QTest::newRow("random 1") << 2;
        QTest::newRow("random 2") << 3;
        QTest::newRow("random 3") << 4;
    }
    // Corner 0 sets the parameters to their lowest values, corner 1 to their highest, and the
    // others draw values from a generator seeded by the corner: corner 2 uses 2 * 977 + 5 = 1959.
    // A failing random row therefore fails again with the same settings.
    void everySettingStaysBounded()
    {
        QFETCH(int, corner);
        HallDSP hall(kRate);
        audio::reverb::WhiteNoise pick(uint32_t(corner) * 977u + 5u);
        for (int i = 0; i < hall.parameterCount(); ++i) {
            const auto r = hall.range(i);
            const float max = std::min(r.max, float(kRate));  // filter frequencies: up to the rate
            // Maps the generator's -1 to 1 onto 0 to 1, so a draw of 0 picks the middle of the
            // range.
            const float unit = 0.5f * (pick.next() + 1.0f);
            hall.setParameterValue(i, corner == 0 ? r.min : corner == 1 ? max : r.min + unit * (max - r.min));
        }
        const Stereo out = vynoa::test::RenderEngine(hall, vynoa::test::Noise(frames(10.0), 1.0f, 41u), 2048);
        QVERIFY(vynoa::test::AllNormal(out.left) && vynoa::test::AllNormal(out.right));
        const float peak = std::max(vynoa::test::Peak(out.left), vynoa::test::Peak(out.right));
        QVERIFY2(peak < 50.0f, qPrintable(QString::number(peak)));
    }

    void changesWhileRunning_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("to");
        QTest::newRow("size up") << int(HallDSP::kSize) << 80.0f;
        QTest::newRow("size down") << int(HallDSP::kSize) << 10.0f;
        QTest::newRow("width to mono") << int(HallDSP::kWidth) << 0.0f;
        QTest::newRow("pre-delay up") << int(HallDSP::kPreDelay) << 500.0f;
        QTest::newRow("pre-delay off") << int(HallDSP::kPreDelay) << 0.0f;
    }
    void changesWhileRunning()
    {
        QFETCH(int, index);
        QFETCH(float, to);
        // Steps: a steady tone through the engine. The change may make the
        // room ring louder or softer, but relative to its level the output
        // must stay as smooth as a tone: a torn signal would step by a good
        // part of its peak.
        {
            HallDSP hall(kRate);
            // One second of 440 Hz is a whole number of periods, so rendering the same tone again
            // continues it without a jump at the input. A step in the output then comes from the
            // parameter change.
            const Stereo tone = vynoa::test::Sine(frames(1.0), 440.0, kRate, 0.5f);
            const Stereo before = vynoa::test::RenderEngine(hall, tone, 480);
            hall.setParameterValue(index, to);
            const Stereo after = vynoa::test::RenderEngine(hall, tone, 480);
            for (int channel = 0; channel < 2; ++channel) {
                const auto& b = channel == 0 ? before.left : before.right;
                const auto& a = channel == 0 ? after.left : after.right;
                // The first half second is left out because the reverb is still building up there.
                std::vector<float> steady(b.begin() + long(frames(0.5)), b.end());
                // The last sample before the change goes in front, so the step across the join is
                // measured too.
                std::vector<float> changed(b.end() - 1, b.end());
                changed.insert(changed.end(), a.begin(), a.end());
                const double steadyRatio = vynoa::test::MaxStep(steady, 1, steady.size()) / vynoa::test::Peak(steady);
                const double changedRatio = vynoa::test::MaxStep(changed, 1, changed.size()) / vynoa::test::Peak(changed);
                // A pure 440 Hz tone moves by at most 2 * pi * 440 / 48000, about 0.058 of its
                // peak, per sample. The limit is therefore near 0.12, far below the jump of a torn
                // signal.
                QVERIFY2(changedRatio < 2.0 * steadyRatio,
                         qPrintable(QString("step/peak %1 after, %2 before").arg(changedRatio).arg(steadyRatio)));
            }
        }
        // Tails: a burst, then silence; the change must not cut the tail.
        {
            HallDSP hall(kRate);
            const Stereo burst = vynoa::test::Noise(frames(0.6), 0.5f, 43u, frames(0.3));
            const Stereo before = vynoa::test::RenderEngine(hall, burst, 512);
            hall.setParameterValue(index, to);
            const Stereo after = vynoa::test::RenderEngine(hall, vynoa::test::Silence(frames(0.1)), 512);
            const double was = vynoa::test::Rms(before.left, frames(0.55), frames(0.6));
            const double now = vynoa::test::Rms(after.left, 0, frames(0.05));
            // At the preset decay of 2.4 s, 50 ms cost only 1.25 dB, a factor of about 0.87. The
            // limit of 0.3 leaves room for a change in colour or level but fails if the delay
            // lines are cleared.
            QVERIFY2(now > 0.3 * was, qPrintable(QString("%1 after, %2 before").arg(now).arg(was)));
        }
    }

    void runningAllocatesNothing()
    {
        // Every change a preset can make, the largest size and pre-delay
        // included, while blocks of every length run.
        HallDSP hall(kRate);
        // The audio is created before counting starts, so its own memory is not counted. The
        // engine runs in place, with the same channels as input and output.
        Stereo audio = vynoa::test::Noise(frames(0.5), 0.5f, 53u);
        float* channels[2] = {audio.left.data(), audio.right.data()};
        vynoa::test::StartCountingAllocations();
        int row = 0;
        for (int block : {1, 255, 4096, 10000}) {
            // The preset comes first because it overwrites the whole set, including the size and
            // pre-delay stored next. The four rounds use sizes 79, 35, 44 and 20 and pre-delays
            // 499, 245, 404 and 500.
            hall.loadPreset(row++ % 2);
            hall.setParameterValue(HallDSP::kSize, 80.0f - float(block % 70));
            hall.setParameterValue(HallDSP::kPreDelay, 500.0f - float(block % 400));
            hall.run(channels, channels, block);
            hall.mute();
        }
        QCOMPARE(vynoa::test::StopCountingAllocations(), 0);
    }

    // With a decay of 1.2 s the tail is still ringing when the first render ends, so mute() has
    // something to clear. It must also restart whatever varies over time, while keeping the
    // preset. The different block length shows that repeatability does not rest on equal blocks.
    void muteMakesRendersRepeat()
    {
        const Stereo in = vynoa::test::Noise(frames(1.5), 0.5f, 47u, frames(0.5));
        HallDSP hall(kRate);
        hall.loadPreset(1);
        const Stereo first = vynoa::test::RenderEngine(hall, in, 512);
        hall.mute();
        const Stereo again = vynoa::test::RenderEngine(hall, in, 333);
        QVERIFY(first.left == again.left && first.right == again.right);
    }

    // A rate of 0 falls back to 44100 Hz and a rate that is too high stops at the stages' maximum.
    // The stages must hold the same rate as the engine, otherwise their delays and filters would
    // be tuned wrongly.
    void sampleRateIsKeptInRange()
    {
        HallDSP hall(0.0);
        QCOMPARE(hall.getSampleRate(), 44100.0);
        hall.setSampleRate(1e7);
        QCOMPARE(hall.getSampleRate(), audio::reverb::ReverbStage::kMaxSampleRate);
        QCOMPARE(hall.earlyReflections().getSampleRate(), audio::reverb::ReverbStage::kMaxSampleRate);
        hall.setSampleRate(48000.0);
        QCOMPARE(hall.tail().getSampleRate(), 48000.0);
        const Stereo out = vynoa::test::RenderEngine(hall, vynoa::test::Impulse(frames(0.5)), 512);
        QVERIFY(vynoa::test::Peak(out.left) > 0.0f);
    }
};

// Builds a main() without a GUI. The class with Q_OBJECT lives in this .cpp, so its generated moc
// code has to be included below or the test does not link.
QTEST_GUILESS_MAIN(TestHallDSP)
#include "test_hall_dsp.moc"
