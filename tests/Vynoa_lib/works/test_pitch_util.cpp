/*
 * Checks the conversions between pitch and frequency and between seconds and frames. Tables of
 * input and expected output drive most slots, and no state passes between them. The tables pin
 * down the special value -1 for no pitch, the rounding direction and the behaviour on out-of-range
 * input.
 */
#include "util/PitchUtil.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace vynoa;

class TestPitchUtil : public QObject {
    Q_OBJECT

private slots:
    void midiToHz_data() {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<float>("hz");
        // The scale sits half a step above the usual MIDI numbers: 440 Hz is 69.5, and an octave
        // lower is 69.5 - 12 = 57.5.
        QTest::newRow("A3") << 57.5 << 220.0f;
        QTest::newRow("A4") << 69.5 << 440.0f;
        QTest::newRow("no pitch") << -1.0 << 0.0f;
        QTest::newRow("low bound") << 15.0 << 18.891863f;
        QTest::newRow("high bound") << 117.0 << 6839.585f;
    }
    void midiToHz() {
        QFETCH(double, pitch);
        QFETCH(float, hz);
        QCOMPARE(MidiToHz(pitch), hz);
    }

    void midiToHzOnlyMinusOneIsSpecial() {
        // Only exactly -1 maps to 0 Hz. Any other negative pitch follows the formula: 440 *
        // 2^((-1.5 - 69.5) / 12) is about 7.28.
        const float hz = MidiToHz(-1.5);
        QVERIFY(hz > 7.2f && hz < 7.4f);
    }

    void hzToMidi_data() {
        QTest::addColumn<float>("hz");
        QTest::addColumn<double>("pitch");
        QTest::newRow("220") << 220.0f << 57.5;
        QTest::newRow("440") << 440.0f << 69.5;
        // Zero, negative and NaN input has no usable logarithm, so all of it returns -1, the same
        // value that MidiToHz turns into 0 Hz.
        QTest::newRow("zero") << 0.0f << -1.0;
        QTest::newRow("unfilled -1") << -1.0f << -1.0;
        QTest::newRow("negative") << -220.0f << -1.0;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << -1.0;
    }
    void hzToMidi() {
        QFETCH(float, hz);
        QFETCH(double, pitch);
        const double got = HzToMidi(hz);
        QVERIFY(!std::isnan(got));
        QCOMPARE(got, pitch);
    }

    void roundTrip() {
        QCOMPARE(HzToMidi(MidiToHz(60.5)), 60.5);
    }

    void frames_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ceil");
        QTest::addColumn<int>("floor");
        QTest::addColumn<int>("round");
        // There are 200 frames per second, so 0.0125 s is 2.5 frames: 3 up, 2 down, and 3 rounded,
        // as halves go away from zero.
        QTest::newRow("half up") << 0.0125 << 3 << 2 << 3;
        QTest::newRow("half away") << 0.0075 << 2 << 1 << 2;
        QTest::newRow("0.0074") << 0.0074 << 2 << 1 << 1;
        QTest::newRow("0.0051") << 0.0051 << 2 << 1 << 1;
        // 0.035 * 200.0 lies just above 7 in double precision.
        QTest::newRow("0.035") << 0.035 << 8 << 7 << 7;
        // At -2.5 frames, ceil moves toward zero to -2, while floor and round both give -3.
        QTest::newRow("negative") << -0.0125 << -2 << -3 << -3;
        // Results too large for an int are clamped, since converting such a double directly is
        // undefined in C++.
        QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max() << std::numeric_limits<int>::max()
                              << std::numeric_limits<int>::max();
    }
    void frames() {
        QFETCH(double, seconds);
        QFETCH(int, ceil);
        QFETCH(int, floor);
        QFETCH(int, round);
        QCOMPARE(SecondToFrameCeil(seconds), ceil);
        QCOMPARE(SecondToFrameFloor(seconds), floor);
        QCOMPARE(SecondToFrameRound(seconds), round);
    }

    void frameToSecond() {
        QCOMPARE(FrameToSecond(7), 0.035);
        // Negative frames convert by the same factor and are not clamped to 0.
        QCOMPARE(FrameToSecond(-200), -1.0);
    }
};

QTEST_APPLESS_MAIN(TestPitchUtil)
#include "test_pitch_util.moc"
