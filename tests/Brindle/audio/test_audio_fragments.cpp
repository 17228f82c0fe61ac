// Fragments and singing patterns: built-in fades, crossfade weights, overlap
// of many fragments, play range, volume curve, decoding from memory.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "audio/ai/AISingerPattern.h"
#include "audio/ai/Fragment.h"
#include "support/AudioFixtures.h"

using audio::AISingerPattern;
using audio::Fragment;

namespace {

constexpr int kRate = 1000;  // 1 sample = 1 ms keeps positions readable

// With a constant 1 as input, the samples a pattern returns are the fade weights and volume values
// themselves, so they can be compared directly.
std::vector<float> ones(size_t n)
{
    return std::vector<float>(n, 1.0f);
}

// Channel 0 of a pattern block as a vector.
std::vector<float> blockOf(AISingerPattern& p, int pos, int n)
{
    // getBlock returns a reference, so the samples are copied out and the result does not depend
    // on what later calls do to that block.
    const auto& out = p.getBlock(pos, n);
    return std::vector<float>(out.getReadPointer(0), out.getReadPointer(0) + n);
}

// Expected fade-in weight at p: the fourth root of the progress through [s, e). Halfway, at 500 in
// [400, 600), it is about 0.841. The two early returns also keep an empty range from dividing by
// zero.
float wIn(int p, int s, int e)
{
    if (p <= s) return 0.0f;
    if (p >= e) return 1.0f;
    return std::sqrt(std::sqrt(float(p - s) / float(e - s)));
}

// Expected fade-out weight: the fourth power of the fraction still left. At 500 in [400, 600) that
// is 0.5^4 = 0.0625, so the two weights do not add up to 1 in mid-crossfade (about 0.903).
float wOut(int p, int s, int e)
{
    if (p <= s) return 1.0f;
    if (p >= e) return 0.0f;
    const double r = float(e - p) / float(e - s);
    return float(r * r * r * r);
}

}  // namespace

// Each slot builds its own patterns and fragments, so the tests share no state and can run alone
// or in any order.
class TestAudioFragments : public QObject {
    Q_OBJECT
private slots:
    void edgeFades_data()
    {
        // The two rows sit on either side of the length limit: 2048 samples stay untouched, one
        // more brings in the built-in fades.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("faded");
        QTest::newRow("2048") << 2048 << false;
        QTest::newRow("2049") << 2049 << true;
    }
    void edgeFades()
    {
        QFETCH(int, count);
        QFETCH(bool, faded);
        // After the samples come the start position, the fade-in start and end, then the fade-out
        // start and end. Zeros for all four leave just the built-in fades to show up.
        auto f = Fragment::fromSamples(ones(size_t(count)), 0, 0, 0, 0, 0);
        QCOMPARE(f->sampleCount, int64_t(count));
        QCOMPARE(f->end, count);
        QCOMPARE(f->samples[0], faded ? 0.0f : 1.0f);
        // Both fades reach the middle of a fragment this short.
        QCOMPARE(f->samples[1024], faded ? 0.5f * (1025.0f / 2048.0f) : 1.0f);
        // The built-in fade-out does not reach zero: with 2049 samples the weight at index i is
        // (2049 - i) / 2048, giving 1/2048 at the last one and 1025/2048 at index 1024, where the
        // fade-in has reached 0.5.
        QCOMPARE(f->samples[count - 1], faded ? 1.0f / 2048.0f : 1.0f);
    }

    void crossfadeIsSampleExact()
    {
        // Earlier fragment fades out over [400, 600), the later one fades in
        // over the same range; both are constant 1 there.
        AISingerPattern p(0.0, 2.0, 0.0, 2.0, kRate);
        auto early = Fragment::fromSamples(ones(600), 0, 0, 0, 400, 600);
        auto late = Fragment::fromSamples(ones(600), 400, 400, 600, 0, 0);
        QVERIFY(p.addFragment(early) == early->id());
        p.addFragment(late);
        const auto out = blockOf(p, 350, 300);  // spans the whole shared range
        for (int i = 0; i < 300; ++i) {
            const int pos = 350 + i;
            // Early covers [0, 600) and late [400, 1000). The position checks drop a fragment
            // outside its own span, since wOut alone would say nothing about where the samples
            // stop.
            const float expect = (pos < 600 ? wOut(pos, 400, 600) : 0.0f) +
                                 (pos >= 400 ? wIn(pos, 400, 600) : 0.0f);
            QVERIFY2(std::fabs(out[size_t(i)] - expect) < 1e-6f,
                     qPrintable(QString("pos %1: %2 vs %3").arg(pos).arg(out[size_t(i)]).arg(expect)));
        }
        QCOMPARE(wOut(400, 400, 600), 1.0f);
        QCOMPARE(out[50], 1.0f);  // pos 400: early at weight 1, late at weight 0
        QCOMPARE(out[250], 1.0f); // pos 600: early ended, late at weight 1
    }

    void fragmentWithBothFadesIsWeightedOnce()
    {
        AISingerPattern p(0.0, 1.0, 0.0, 1.0, kRate);
        p.addFragment(Fragment::fromSamples(ones(300), 0, 0, 100, 200, 300));
        const auto out = blockOf(p, 0, 300);  // one block meets both ranges
        for (int pos = 0; pos < 300; ++pos) {
            // The weights multiply within one fragment: position 50 gives about 0.841 * 1 and
            // position 250 gives 1 * 0.0625. Mixing the fragment once per fade range would break
            // this.
            const float expect = wIn(pos, 0, 100) * wOut(pos, 200, 300);
            QVERIFY(std::fabs(out[size_t(pos)] - expect) < 1e-6f);
        }
    }

    void threeOverlappingFragmentsAllSound()
    {
        AISingerPattern p(0.0, 1.0, 0.0, 1.0, kRate);
        // The spans are [0, 200), [50, 250) and [100, 300). At 200 samples they are too short for
        // built-in fades, so the levels add up plainly: 0.1 at 10, 0.1 + 0.2 at 75, and 0.7 at
        // 150.
        p.addFragment(Fragment::fromSamples(std::vector<float>(200, 0.1f), 0, 0, 0, 0, 0));
        p.addFragment(Fragment::fromSamples(std::vector<float>(200, 0.2f), 50, 0, 0, 0, 0));
        p.addFragment(Fragment::fromSamples(std::vector<float>(200, 0.4f), 100, 0, 0, 0, 0));
        const auto out = blockOf(p, 0, 200);
        QCOMPARE(out[10], 0.1f);
        QVERIFY(std::fabs(out[75] - 0.3f) < 1e-6f);
        QVERIFY(std::fabs(out[150] - 0.7f) < 1e-6f);
    }

    void emptyBlockAndPlayRange()
    {
        AISingerPattern p(0.0, 1.0, 0.1, 0.15, kRate);  // audible [100, 150)
        p.addFragment(Fragment::fromSamples(ones(1000), 0, 0, 0, 0, 0));
        // The fragment does have samples at 500, so the silence here comes from the play range and
        // not from a lack of audio.
        const auto& silent = p.getBlock(500, 64);
        QCOMPARE(silent.getMagnitude(0, 64), 0.0f);
        const auto out = blockOf(p, 90, 100);
        // Index 9 is position 99 and index 10 is position 100; index 59 is 149 and index 60 is
        // 150. The start is included and the end is not.
        QCOMPARE(out[9], 0.0f);
        QCOMPARE(out[10], 1.0f);
        QCOMPARE(out[59], 1.0f);
        QCOMPARE(out[60], 0.0f);
        const auto& both = p.getBlock(90, 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(both.getSample(1, i), both.getSample(0, i));
        }
    }

    void sameStartKeepsOrderAndRemoveTwice()
    {
        AISingerPattern p(0.0, 1.0, 0.0, 1.0, kRate);
        // Equal starts must not make one fragment replace the other; removal goes by id, so taking
        // out a leaves b for removeAllFragments.
        auto a = Fragment::fromSamples(ones(10), 5, 0, 0, 0, 0);
        auto b = Fragment::fromSamples(ones(10), 5, 0, 0, 0, 0);
        p.addFragment(a);
        p.addFragment(b);
        QCOMPARE(p.fragmentCount(), size_t(2));
        QVERIFY(p.removeFragment(a->id()));
        QVERIFY(!p.removeFragment(a->id()));
        p.removeAllFragments();
        QCOMPARE(p.fragmentCount(), size_t(0));
        QCOMPARE(p.getBlock(0, 20).getMagnitude(0, 20), 0.0f);
    }

    void volumeCurve()
    {
        AISingerPattern p(0.0, 1.0, 0.0, 1.0, kRate);  // 100 entries, one per 10 ms
        QCOMPARE(p.volumeCurveSize(), 100);
        p.addFragment(Fragment::fromSamples(ones(1000), 0, 0, 0, 0, 0));
        auto out = blockOf(p, 0, 30);
        QCOMPARE(out[7], 1.0f);  // default curve leaves samples unchanged
        // Entries 0 and 1 lie at samples 0 and 10, and values between them are interpolated
        // linearly, so sample 5 gets 0.5.
        p.SetVolumeCurve(0, {0.0f, 1.0f});
        out = blockOf(p, 0, 30);
        QCOMPARE(out[0], 0.0f);
        QVERIFY(std::fabs(out[5] - 0.5f) < 1e-5f);
        QCOMPARE(out[10], 1.0f);
        QVERIFY(!p.SetVolumeCurve(100, {0.0f}));  // out of range: nothing changes
        QVERIFY(!p.SetVolumeCurve(-1, {0.0f}));
        // A write that starts inside the curve succeeds even if it runs past the end: entry 99 is
        // set, the other two values are dropped and the size stays 100.
        QVERIFY(p.SetVolumeCurve(99, {0.5f, 0.5f, 0.5f}));
        QCOMPARE(p.volumeAt(99), 0.5f);
        QCOMPARE(p.volumeCurveSize(), 100);
    }

    // The curve covers the real range: a longer range gives unity entries
    // that a write then reaches (and the block plays), the values before
    // kept; a shorter one drops the tail.
    void volumeCurveFollowsTheRealRange()
    {
        // The arguments are real start, real end, play start, play end. The play range reaches 1.5
        // s, yet the curve has 100 entries because it follows the real range.
        AISingerPattern p(0.0, 1.0, 0.0, 1.5, kRate);
        p.addFragment(Fragment::fromSamples(ones(1500), 0, 0, 0, 0, 0));
        QVERIFY(p.SetVolumeCurve(50, {0.5f}));
        QVERIFY(!p.SetVolumeCurve(120, {0.25f, 0.25f}));
        p.setRange(0.0, 1.5, 0.0, 1.5);
        QCOMPARE(p.volumeCurveSize(), 150);
        QCOMPARE(p.volumeAt(50), 0.5f);
        QCOMPARE(p.volumeAt(120), 1.0f);
        QVERIFY(p.SetVolumeCurve(120, {0.25f, 0.25f}));
        QCOMPARE(p.volumeAt(121), 0.25f);
        // Positions 1200 to 1209 lie between entries 120 and 121, both 0.25, so interpolation
        // gives a flat value.
        const auto out = blockOf(p, 1200, 10);
        QCOMPARE(out[5], 0.25f);
        p.setRealRange(0.0, 0.5);
        QCOMPARE(p.volumeCurveSize(), 50);
        QVERIFY(!p.SetVolumeCurve(50, {0.5f}));
        QCOMPARE(p.volumeAt(49), 1.0f);
        p.setRange(0.0, 1.0, 0.0, 1.0);  // grown again: the dropped tail is unity
        QCOMPARE(p.volumeAt(50), 1.0f);
    }

    void rangesMoveAndRescale()
    {
        AISingerPattern p(1.0, 3.0, 1.5, 2.5, kRate);
        p.setRange(2.0, 4.0, 2.5, 3.5);  // same lengths: a move
        QCOMPARE(p.realStart(), 2000);
        QCOMPARE(p.playEnd(), 3500);
        // Each start is clamped to its own end: real 3.0 becomes 2.0 and play 1.0 becomes 0.5.
        p.setRange(3.0, 2.0, 1.0, 0.5);  // starts beyond ends are pulled back
        QCOMPARE(p.realStart(), 2000);
        QCOMPARE(p.playStart(), 500);
        // move takes the new play start in seconds and shifts the real range by the same amount:
        // play goes from 500 to 1000, real from 2000 to 2500.
        p.move(1.0);
        QCOMPARE(p.playStart(), 1000);
        QCOMPARE(p.realStart(), 2500);
        // Times in seconds are kept, so 1 s moves from sample 1000 to sample 2000.
        p.setSampleRate(2000);
        QCOMPARE(p.playStart(), 2000);
        QCOMPARE(p.sampleRate(), 2000);
    }

    void decodesEncodedAudio()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tone.wav");
        vynoa::test::ToneSpec spec;
        spec.sample_rate = 48000;
        spec.seconds = 0.5;
        spec.hz = 300;
        QString error;
        QVERIFY2(vynoa::test::MakeToneFile(path, spec, {}, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());

        // The 48000 Hz file is resampled to 44100 Hz, so half a second gives 22050 samples, placed
        // from 1.0 s onwards.
        Fragment f(data, size_t(bytes.size()), 1.0, 1.5, 0, 0, 0, 0, 44100);
        QCOMPARE(f.start, 44100);
        QCOMPARE(f.sampleCount, int64_t(22050));
        QCOMPARE(f.end, 44100 + 22050);
        // Samples 4000 to 17999 stay clear of the built-in fades at both ends, which would lower
        // the measured level.
        const double hz = vynoa::test::EstimateFrequency(f.samples + 4000, 14000, 44100);
        QVERIFY2(std::fabs(hz - 300.0) < 3.0, qPrintable(QString::number(hz)));
        QVERIFY(std::fabs(vynoa::test::Peak(f.samples + 4000, 14000) - 0.5f) < 0.02f);

        const QByteArray junk(1000, 'x');
        Fragment bad(reinterpret_cast<const uint8_t*>(junk.constData()), size_t(junk.size()), 0.0, 1.0,
                     0, 0, 0, 0, 44100);
        // Undecodable data does not throw: the fragment has null samples and an end of 0. A
        // pattern must accept such a fragment and play silence for it.
        QVERIFY(bad.samples == nullptr);
        QCOMPARE(bad.end, 0);
        AISingerPattern p(0.0, 1.0, 0.0, 1.0, 44100);
        p.addFragment(std::shared_ptr<Fragment>(new Fragment(
            reinterpret_cast<const uint8_t*>(junk.constData()), size_t(junk.size()), 0.0, 1.0, 0, 0, 0,
            0, 44100)));
        QCOMPARE(p.getBlock(0, 512).getMagnitude(0, 512), 0.0f);
    }
};

// Runs the slots without creating an application object. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestAudioFragments)
#include "test_audio_fragments.moc"
