// The reverb building blocks: delay lines, allpass and comb sections,
// filters, LFO and noise, checked by their responses.
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

#include "Brindle/audio/reverb/ReverbTestSupport.h"
#include "audio/reverb/stages/Allpass.h"
#include "audio/reverb/stages/Biquad.h"
#include "audio/reverb/stages/CrossfadeDelay.h"
#include "audio/reverb/stages/DCBlocker.h"
#include "audio/reverb/stages/DampedComb.h"
#include "audio/reverb/stages/DelayLine.h"
#include "audio/reverb/stages/Denormals.h"
#include "audio/reverb/stages/FadingTap.h"
#include "audio/reverb/stages/FeedforwardComb.h"
#include "audio/reverb/stages/Glide.h"
#include "audio/reverb/stages/OnePoleFilter.h"
#include "audio/reverb/stages/SineLFO.h"
#include "audio/reverb/stages/WhiteNoise.h"

using namespace audio::reverb;

namespace {

// The tests here run at 48 kHz, so lengths convert as 48 samples per millisecond.
constexpr double kRate = 48000.0;

// Steady-state gain in dB of `process` for a sine of `hz` (the first half
// second settles the filter, the second is measured).
double gainDb(const std::function<float(float)>& process, double hz)
{
    // One second of samples. With a whole number of hertz, the measured half second holds a whole
    // number of half cycles (5 Hz gives 2.5 cycles), so no partial half cycle skews the sums of
    // squares.
    const size_t n = size_t(kRate);
    double in = 0.0;
    double out = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const float x = float(std::sin(2.0 * M_PI * hz * double(i) / kRate));
        const float y = process(x);
        if (i >= n / 2) {
            in += double(x) * x;
            out += double(y) * y;
        }
    }
    // The sums are energies, hence 10·log10 and not 20: half the energy reads as -3.01 dB. A
    // silent output gives minus infinity, which fails the tolerance checks.
    return 10.0 * std::log10(out / in);
}

// The state lives in whatever `process` captures, so the caller has to pass a section that is
// freshly allocated or cleared, or older samples mix into the response. n must be long enough for
// the part of the tail the caller looks at.
std::vector<float> impulseResponse(const std::function<float(float)>& process, size_t n)
{
    std::vector<float> h(n);
    for (size_t i = 0; i < n; ++i) {
        h[i] = process(i == 0 ? 1.0f : 0.0f);
    }
    return h;
}

}  // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills a table, and the slot of
// the same name is then called once per row, reading its columns with QFETCH. The sections are
// local to each slot, so no filter state passes from one test or row to the next.
class TestReverbPrimitives : public QObject {
    Q_OBJECT
private slots:
    // The two guards part ways on bad input: sanitize() turns NaN into 0 and limits the size to
    // kLargestInput, while flushDenormal() lets NaN, Inf and huge values through and cuts only
    // tiny ones to 0. The cut comes well above the subnormal range, since 1e-25 is still a normal
    // float.
    void sampleGuards_data()
    {
        QTest::addColumn<float>("in");
        QTest::addColumn<float>("sanitized");
        QTest::addColumn<float>("flushed");
        QTest::newRow("ordinary") << 0.25f << 0.25f << 0.25f;
        QTest::newRow("negative") << -0.75f << -0.75f << -0.75f;
        QTest::newRow("tiny") << 1e-25f << 0.0f << 0.0f;
        QTest::newRow("subnormal") << 1e-40f << 0.0f << 0.0f;
        QTest::newRow("nan") << std::nanf("") << 0.0f << std::nanf("");
        QTest::newRow("+inf") << INFINITY << kLargestInput << INFINITY;
        QTest::newRow("-huge") << -1e30f << -kLargestInput << -1e30f;
    }
    void sampleGuards()
    {
        QFETCH(float, in);
        QFETCH(float, sanitized);
        QFETCH(float, flushed);
        QCOMPARE(sanitize(in), sanitized);
        // NaN is unequal to itself, so this row is checked with isnan() instead of by value.
        if (std::isnan(flushed)) {
            QVERIFY(std::isnan(flushDenormal(in)));
        } else {
            QCOMPARE(flushDenormal(in), flushed);
        }
    }

    // Delays count back from the newest sample, so read(0) is the last one pushed. A line
    // allocated for 10 therefore has to hold 11 samples.
    void delayLineReads()
    {
        DelayLine line;
        line.allocate(10);
        // Two pushes more than the longest delay, so that the oldest samples have left the line:
        // read(10) gives 12 - 10 = 2.
        for (int i = 1; i <= 12; ++i) {
            line.push(float(i));
        }
        QCOMPARE(line.read(0), 12.0f);
        QCOMPARE(line.read(10), 2.0f);
        QCOMPARE(line.read(50), 2.0f);  // clamped to the longest delay
        // 2.25 back lies between 10 (two back) and 9 (three back): 0.75·10 + 0.25·9 = 9.75.
        QCOMPARE(line.readFrac(2.25f), 9.75f);
        // Allpass interpolation of a ramp: the interpolator's first output
        // from a zero memory is off, then it settles on the fractional
        // delay's value.
        float memory = 0.0f;
        DelayLine ramp;
        ramp.allocate(64);
        float last = 0.0f;
        for (int i = 0; i < 60; ++i) {
            ramp.push(float(i));
            // The interpolator is recursive and its memory belongs to the caller, so it is read
            // after each push to let that memory settle. The last push is 59, and 3.3 samples back
            // on the ramp is 55.7.
            last = ramp.readAllpass(3.3f, memory);
        }
        QVERIFY(std::fabs(last - (59.0f - 3.3f)) < 1e-3f);

        // Growing keeps the newest samples in order; shrinking keeps what fits.
        line.allocate(40, true);
        QCOMPARE(line.read(0), 12.0f);
        QCOMPARE(line.read(5), 7.0f);
        line.push(13.0f);
        QCOMPARE(line.read(1), 12.0f);
        // The new longest delay of 2 leaves room for 13, 12 and 11.
        line.allocate(2, true);
        QCOMPARE(line.read(0), 13.0f);
        QCOMPARE(line.read(2), 11.0f);
        // Without the keep flag the old samples are dropped, even though they would fit.
        line.allocate(8, false);
        QCOMPARE(line.read(0), 0.0f);
    }

    // The rows cover both signs of the gain, whole and fractional delays, and both forms. The 1.5
    // row asks for a gain at which the recursion would grow without end, so it has to come back
    // limited.
    void allpassKeepsEnergy_data()
    {
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("delay");
        QTest::addColumn<bool>("classic");
        QTest::newRow("0.3, whole") << 0.3f << 37.0f << false;
        QTest::newRow("0.7, fractional") << 0.7f << 23.4f << false;
        QTest::newRow("-0.5") << -0.5f << 11.0f << false;
        QTest::newRow("clamped 1.5") << 1.5f << 17.0f << false;
        QTest::newRow("classic 0.7") << 0.7f << 23.0f << true;
        QTest::newRow("classic -0.5, fractional") << -0.5f << 11.6f << true;
    }
    void allpassKeepsEnergy()
    {
        QFETCH(float, g);
        QFETCH(float, delay);
        QFETCH(bool, classic);
        Allpass ap;
        ap.allocate(64);
        ap.setFeedback(g);
        ap.setClassicForm(classic);
        // From here on the expected values use ap.feedback(), the gain in force, and not g,
        // because the two differ in the clamped row.
        QVERIFY(std::fabs(ap.feedback()) <= Allpass::kMaxFeedback);
        // The energy sum needs nearly the whole tail. The clamped row dies slowest, and 200000
        // samples give it more than 11700 round trips of 17 samples.
        const auto h = impulseResponse([&](float x) { return ap.process(x, delay); }, 200000);
        // An impulse leaves as -g at once (-1 in the classic form), the rest
        // follows from the delay on.
        QCOMPARE(h[0], classic ? -1.0f : -ap.feedback());
        // By Parseval's theorem the sum of squares equals the mean of the squared gain over
        // frequency, so one number tests the whole spectrum.
        double energy = 0.0;
        for (float v : h) {
            energy += double(v) * v;
        }
        // The classic form lifts the energy by (2 - g²) / (1 - g²) and
        // ripples over frequency; the true allpass keeps it at every
        // frequency.
        const double g2 = double(ap.feedback()) * ap.feedback();
        // For the classic form with g = 0.7, g² is 0.49 and the energy is 1.51 / 0.51, about 2.96.
        const double expected = classic ? (2.0 - g2) / (1.0 - g2) : 1.0;
        QVERIFY2(std::fabs(energy - expected) < 1e-3 * expected, qPrintable(QString::number(energy)));
        if (classic) {
            return;
        }
        // Removes what is left of the impulse before the tones. Between tones nothing is cleared;
        // the half second that gainDb() skips lets the previous one fade.
        ap.clear();
        for (double hz : {100.0, 1000.0, 7000.0, 19000.0}) {
            QVERIFY(std::fabs(gainDb([&](float x) { return ap.process(x, delay); }, hz)) < 0.2);
        }
    }

    // With a delay of 100 and a feedback of 0.8 the impulse returns at 100, 200 and 300 with 1,
    // 0.8 and 0.8² = 0.64.
    void dampedCombEchoes()
    {
        DampedComb comb;
        comb.allocate(200);
        comb.setFeedback(0.8f);
        const auto plain = impulseResponse([&](float x) { return comb.process(x, 100.0f); }, 1000);
        QCOMPARE(plain[100], 1.0f);
        QVERIFY(std::fabs(plain[200] - 0.8f) < 1e-6f);
        QVERIFY(std::fabs(plain[300] - 0.64f) < 1e-6f);

        // Damping spreads the later echoes (treble lost), but each round
        // trip still returns the same total (the loop's gain at DC).
        comb.clear();
        comb.setDamp(0.5f);
        const auto damped = impulseResponse([&](float x) { return comb.process(x, 100.0f); }, 1000);
        QVERIFY(damped[200] < 0.5f);
        double second = 0.0;
        // The samples of a response add up to its gain at 0 Hz. The window is one delay long, so
        // it holds the second echo with its smear and stops before the third one at 300.
        for (int i = 200; i < 300; ++i) {
            second += damped[size_t(i)];
        }
        QVERIFY(std::fabs(second - 0.8) < 1e-3);
        // A feedback of 1 or more would make the loop grow, so the setter has to limit it.
        comb.setFeedback(3.0f);
        QVERIFY(comb.feedback() < 1.0f);
    }

    // A ramp as input makes each output readable as a position: 10.5 samples back from 15 lies
    // halfway between 4 and 5, which gives 15 + 0.5·4.5 = 17.25.
    void feedforwardCombSums()
    {
        FeedforwardComb comb;
        comb.allocate(64);
        std::vector<float> out;
        for (int i = 0; i < 40; ++i) {
            out.push_back(comb.process(float(i), 10.5f, i < 20 ? 0.5f : -0.25f));
        }
        QCOMPARE(out[5], 5.0f);                           // nothing delayed yet
        QCOMPARE(out[15], 15.0f + 0.5f * 4.5f);           // x + g·x[n - 10.5]
        QCOMPARE(out[30], 30.0f - 0.25f * 19.5f);         // the gain follows each call
    }

    // The meaning of "setting" depends on the kind: the resonance for lp2, the shelf gain in dB
    // for ls and hs, and the second design parameter for ap. The one-pole and DC rows leave it at
    // 0 because their setters take only a corner.
    void filterResponses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("corner");
        QTest::addColumn<double>("setting");
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("expectedDb");
        QTest::addColumn<double>("toleranceDb");
        QTest::newRow("one-pole low-pass, corner") << "lp1" << 1000.0 << 0.0 << 1000.0 << -3.0 << 0.3;
        QTest::newRow("one-pole low-pass, pass") << "lp1" << 1000.0 << 0.0 << 50.0 << 0.0 << 0.1;
        // 30000 Hz lies above half the rate (24000 Hz), where no such corner can exist; the filter
        // then has to pass the signal unchanged.
        QTest::newRow("one-pole low-pass, above half the rate") << "lp1" << 30000.0 << 0.0 << 15000.0 << 0.0 << 0.01;
        QTest::newRow("one-pole high-pass, corner") << "hp1" << 200.0 << 0.0 << 200.0 << -3.0 << 0.3;
        // One pole falls by 20 dB per decade, and 20 Hz is two decades below 2000 Hz.
        QTest::newRow("one-pole high-pass, stop") << "hp1" << 2000.0 << 0.0 << 20.0 << -40.0 << 1.5;
        QTest::newRow("one-pole high-pass, 0 Hz") << "hp1" << 0.0 << 0.0 << 30.0 << 0.0 << 0.01;
        QTest::newRow("dc blocker, pass") << "dc" << 5.0 << 0.0 << 100.0 << 0.0 << 0.05;
        QTest::newRow("dc blocker, corner") << "dc" << 5.0 << 0.0 << 5.0 << -3.0 << 0.4;
        QTest::newRow("low-pass, corner") << "lp2" << 3000.0 << M_SQRT1_2 << 3000.0 << -3.01 << 0.05;
        // An analogue Butterworth low-pass is down by 10·log10(1 + 2⁴) = 12.3 dB an octave above
        // its corner; the tolerance leaves room for the frequency warping of a digital design.
        QTest::newRow("low-pass, octave above") << "lp2" << 3000.0 << M_SQRT1_2 << 6000.0 << -12.6 << 0.6;
        QTest::newRow("low-pass, off") << "lp2" << 30000.0 << M_SQRT1_2 << 20000.0 << 0.0 << 0.01;
        QTest::newRow("low shelf, bass") << "ls" << 500.0 << -6.0 << 20.0 << -6.0 << 0.1;
        // At its corner a shelf has reached half of its gain in dB.
        QTest::newRow("low shelf, corner") << "ls" << 500.0 << -6.0 << 500.0 << -3.0 << 0.1;
        QTest::newRow("low shelf, treble") << "ls" << 500.0 << -6.0 << 12000.0 << 0.0 << 0.1;
        QTest::newRow("high shelf, treble") << "hs" << 2000.0 << 9.0 << 22000.0 << 9.0 << 0.2;
        QTest::newRow("high shelf, bass") << "hs" << 2000.0 << 9.0 << 50.0 << 0.0 << 0.1;
        // An allpass shows only in its phase, so its gain is 0 dB at the centre as well as far
        // from it.
        QTest::newRow("allpass, centre") << "ap" << 750.0 << 4.0 << 750.0 << 0.0 << 0.05;
        QTest::newRow("allpass, far") << "ap" << 150.0 << 4.0 << 9000.0 << 0.0 << 0.05;
    }
    void filterResponses()
    {
        QFETCH(QString, kind);
        QFETCH(double, corner);
        QFETCH(double, setting);
        QFETCH(double, hz);
        QFETCH(double, expectedDb);
        QFETCH(double, toleranceDb);
        OnePoleFilter onePole;
        DCBlocker dc;
        Biquad biquad;
        // The default for the biquad kinds. The capture is by reference, so the design set in the
        // branches below still applies.
        std::function<float(float)> process = [&](float x) { return biquad.process(x); };
        if (kind == "lp1" || kind == "hp1") {
            kind == "lp1" ? onePole.setLowPass(corner, kRate) : onePole.setHighPass(corner, kRate);
            process = [&](float x) { return onePole.process(x); };
        } else if (kind == "dc") {
            dc.setCutoff(corner, kRate);
            process = [&](float x) { return dc.process(x); };
        } else if (kind == "lp2") {
            biquad.setLowPass(corner, setting, kRate);
        } else if (kind == "ls") {
            biquad.setLowShelf(corner, setting, kRate);
        } else if (kind == "hs") {
            biquad.setHighShelf(corner, setting, kRate);
        } else {
            biquad.setAllpass(corner, setting, kRate);
        }
        const double measured = gainDb(process, hz);
        QVERIFY2(std::fabs(measured - expectedDb) <= toleranceDb,
                 qPrintable(QString("%1 dB, expected %2").arg(measured).arg(expectedDb)));
    }

    // A design with a NaN corner, an infinite gain or a negative parameter has to leave the
    // previous coefficients in place; the gain at 2000 Hz shows whether the first low-pass is
    // still there.
    void biquadIgnoresUnusableDesigns()
    {
        Biquad biquad;
        biquad.setLowPass(1000.0, M_SQRT1_2, kRate);
        const double before = biquad.magnitudeAt(2000.0, kRate);
        biquad.setLowPass(std::nan(""), M_SQRT1_2, kRate);
        biquad.setLowShelf(500.0, INFINITY, kRate);
        biquad.setAllpass(500.0, -1.0, kRate);
        QCOMPARE(biquad.magnitudeAt(2000.0, kRate), before);
        // Extreme corners stay stable.
        biquad.setLowShelf(0.0, 24.0, kRate);
        biquad.setHighShelf(1e9, -24.0, kRate);
        // The long silence after the impulse gives an unstable pole time to show: one at a radius
        // of 1.001 would grow by about e^100 in 100000 samples, beyond the range of a float.
        for (int i = 0; i < 100000; ++i) {
            QVERIFY(std::isfinite(biquad.process(i == 0 ? 1.0f : 0.0f)));
        }
    }

    void sineLfo()
    {
        SineLFO lfo;
        lfo.setSampleRate(kRate);
        lfo.setFrequency(3.0);
        lfo.setDepth(2.0f);
        lfo.setStartPhase(0.25);
        lfo.reset();
        std::vector<float> first;
        int rising = 0;
        float previous = 0.0f;
        float peak = 0.0f;
        for (int i = 0; i < 10 * int(kRate); ++i) {
            const float v = lfo.next();
            if (i < 1000) {
                first.push_back(v);
            }
            // Counts upward zero crossings. Starting at a quarter cycle, the sine crosses upward
            // at the end of each cycle, so 3 Hz over 10 s gives 30. With previous at 0, the first
            // sample cannot count.
            rising += previous < 0.0f && v >= 0.0f;
            previous = v;
            peak = std::max(peak, std::fabs(v));
        }
        QCOMPARE(first[0], 2.0f);  // sin at a quarter cycle, full depth at once after reset
        QCOMPARE(rising, 30);
        QVERIFY(std::fabs(peak - 2.0f) < 1e-4f);  // no drift of the amplitude over 10 s

        // reset() replays; a frequency or depth change never steps: the
        // depth moves from 2 to 8 at most at 6 / (20 ms) per second.
        lfo.reset();
        for (size_t i = 0; i < first.size(); ++i) {
            QVERIFY(std::fabs(lfo.next() - first[i]) < 1e-6f);
        }
        // The steepest case is the depth glide, 6 / 960 = 0.00625 per sample, plus the slope of
        // the sine at full depth 8 and the older, faster 3 Hz, 0.00314.
        const float bound = float(6.0 / (0.02 * kRate) + 8.0 * 2.0 * M_PI * 3.0 / kRate);
        // Taken before the two changes, so the first difference in the loop spans the moment of
        // the change.
        float last = lfo.next();
        lfo.setFrequency(0.5);
        lfo.setDepth(8.0f);
        float largest = 0.0f;
        for (int i = 0; i < int(kRate); ++i) {
            const float v = lfo.next();
            largest = std::max(largest, std::fabs(v - last));
            last = v;
        }
        QVERIFY2(largest < bound, qPrintable(QString::number(largest)));
        float sine = 0.0f;
        float cosine = 0.0f;
        // Sine and cosine of the same phase have the length of the depth wherever the cycle
        // stands. After a second the 20 ms glide to 8 is long over.
        lfo.next(sine, cosine);
        QVERIFY(std::fabs(std::hypot(sine, cosine) - 8.0f) < 1e-3f);
    }

    void whiteNoise()
    {
        WhiteNoise noise(1234u);
        std::vector<float> first(1000);
        double sum = 0.0;
        double squares = 0.0;
        const int n = 1 << 20;
        for (int i = 0; i < n; ++i) {
            const float v = noise.next();
            QVERIFY(v >= -1.0f && v < 1.0f);
            if (i < 1000) {
                first[size_t(i)] = v;
            }
            sum += v;
            squares += double(v) * v;
        }
        // Uniform values in [-1, 1) have a mean of 0 and a mean square of 1/3. Over 2^20 draws the
        // mean strays by about 0.0006, so 0.005 leaves ample room.
        QVERIFY(std::fabs(sum / n) < 0.005);
        QVERIFY(std::fabs(squares / n - 1.0 / 3.0) < 0.005);
        noise.reset();
        for (float v : first) {
            QCOMPARE(noise.next(), v);
        }
        WhiteNoise other(4321u);
        QVERIFY(other.next() != first[0]);
        WhiteNoise zero(0u);
        QVERIFY(zero.next() != 0.0f || zero.next() != 0.0f);  // a zero seed does not stick at 0
    }

    void fadingTapMovesWithoutStep()
    {
        // A slow tone read 100 samples back, then 300: the tap fades from one
        // length to the other over the fade and then reads the new length.
        const auto tone = vynoa::test::Sine(4000, 100.0, kRate, 1.0f).left;
        DelayLine line;
        line.allocate(1000);
        FadingTap tap;
        const int fadeLength = 200;
        std::vector<float> out;
        for (size_t i = 0; i < tone.size(); ++i) {
            line.push(tone[i]);
            // Outside the fade both lengths are equal and the old one has no weight. Scale and
            // oldScale serve directly as delays in samples in this test.
            SizeFade fade{100.0f, 100.0f, 0.0f, false};
            if (i >= 2000 && i < size_t(2000 + fadeLength)) {
                const int left = int(2000 + fadeLength - i);
                // The third value is the weight of the old length, falling from 200/200 at sample
                // 2000 to 1/200 at 2199; the flag is set only on the first sample of the fade.
                fade = {300.0f, 100.0f, float(left) / float(fadeLength), i == 2000};
            } else if (i >= 2000) {
                fade = {300.0f, 300.0f, 0.0f, false};
            }
            out.push_back(tap.read(line, fade.scale, fade.oldScale, fade));
        }
        QVERIFY(std::fabs(out[1999] - tone[1999 - 100]) < 1e-3f);
        QVERIFY(std::fabs(out[3000] - tone[3000 - 300]) < 1e-3f);
        // A jump would step by up to 2; the fade adds at most 2 / 200 per sample.
        const float toneStep = float(2.0 * M_PI * 100.0 / kRate);
        QVERIFY(vynoa::test::MaxStep(out, 1, out.size()) < toneStep + 2.0f / fadeLength + 1e-3f);
    }

    void glideMovesAtItsSpeed()
    {
        Glide glide;
        glide.setMaxStep(0.25);
        glide.setTarget(10.0);
        // Jumps to the target at once; next() would approach it in steps of 0.25.
        glide.snap();
        glide.setTarget(11.0);
        QCOMPARE(glide.next(), 10.25);
        QCOMPARE(glide.next(), 10.5);
        glide.next();
        QCOMPARE(glide.next(), 11.0);
        QCOMPARE(glide.next(), 11.0);
        glide.setTarget(10.9);
        QCOMPARE(glide.next(), 10.9);  // lands when within one step
    }

    void crossfadeDelayChanges()
    {
        CrossfadeDelay delay;
        delay.allocate(1000);
        // Two readings of the tone differ by at most 2, so a fade of 100 samples adds up to 0.02
        // per sample to the tone's own step, which stays within the 0.05 checked below.
        delay.setFadeLength(100);
        // With true the delay switches at once, with false it fades.
        delay.setDelay(10, true);
        const auto ramp = vynoa::test::Sine(4000, 50.0, kRate, 1.0f).left;
        std::vector<float> out;
        for (size_t i = 0; i < ramp.size(); ++i) {
            if (i == 1000) {
                delay.setDelay(900, false);
            }
            if (i == 1050) {
                delay.setDelay(400, false);  // waits for the running fade
            }
            if (i == 1060) {
                delay.setDelay(300, false);  // replaces the waiting one
            }
            out.push_back(delay.process(ramp[i]));
        }
        QCOMPARE(out[500], ramp[490]);
        // The last sample of the first fade still has 1/100 of the old delay of 10. The 900 is
        // reached in full before the waiting change to 300 begins.
        QCOMPARE(out[1099], ramp[1099 - 900] + 0.01f * (ramp[1099 - 10] - ramp[1099 - 900]));
        QCOMPARE(out[1250], ramp[1250 - 300]);
        QCOMPARE(delay.delay(), 300);
        // The signal's own largest step is 2π·50/48000; a jump would be far larger.
        QVERIFY(vynoa::test::MaxStep(out, 1, out.size()) < 0.05f);
        // Longer than the allocated 1000, so the delay is limited to that.
        delay.setDelay(5000, true);
        QCOMPARE(delay.delay(), 1000);
    }
};

// Supplies a main() without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReverbPrimitives)
#include "test_reverb_primitives.moc"
