// Metronome clicks at the sample positions the tempo map gives; piano
// preview loading and triggering.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Brindle/audio/support/OfflineRender.h"
#include "audio/MetronomeNode.h"
#include "audio/PianoNode.h"
#include "support/AudioFixtures.h"

using vynoa::test::OfflineRender;

Q_DECLARE_METATYPE(std::vector<audio::TempoMark>)
Q_DECLARE_METATYPE(std::vector<audio::BeatMark>)

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;

// First block start strictly after a beat at `beatSample`, when it lies less
// than a block after it.
int clickBlockAfter(double beatSample)
{
    return int(std::floor(beatSample / kBlock)) + 1;
}

struct Click {
    int block;
    bool accent;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<Click>)

class TestAudioMetronomePiano : public QObject {
    Q_OBJECT
private slots:
    void clicks_data()
    {
        QTest::addColumn<std::vector<audio::TempoMark>>("tempos");
        QTest::addColumn<std::vector<audio::BeatMark>>("beats");
        QTest::addColumn<std::vector<Click>>("expected");  // every click in the first blocks
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("startBlock");  // transport start, in blocks from 0 s

        // 4/4 at 120 bpm: a beat every 22050 samples, accent every fourth.
        std::vector<Click> fourFour{{0, true}};
        for (int k = 1; k <= 5; ++k) {
            fourFour.push_back({clickBlockAfter(k * 22050.0), k % 4 == 0});
        }
        QCOMPARE(fourFour[1].block * kBlock, 22528);
        QTest::newRow("4/4 at 120") << std::vector<audio::TempoMark>{{0.0, 120.0}}
                                    << std::vector<audio::BeatMark>{{4, 4, 0.0}} << fourFour
                                    << clickBlockAfter(5 * 22050.0) + 2 << 0;

        // Marks no song can hold are dropped, so the beat walk never spins on
        // them: the clicks stay those of 4/4 at 120.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("unplayable marks ignored")
            << std::vector<audio::TempoMark>{{0.0, 120.0}, {0.6, nan}, {0.9, 1e20}, {1.2, -5.0}, {nan, 60.0}}
            << std::vector<audio::BeatMark>{{4, 4, 0.0}, {0, 4, 0.7}, {65536, 4, 0.8}, {4, 0, 1.1}}
            << fourFour << clickBlockAfter(5 * 22050.0) + 2 << 0;

        // 6/8 at 120 bpm: beats 0.25 s apart, accent every sixth.
        std::vector<Click> sixEight{{0, true}};
        for (int k = 1; k <= 7; ++k) {
            sixEight.push_back({clickBlockAfter(k * 11025.0), k % 6 == 0});
        }
        QTest::newRow("6/8 at 120") << std::vector<audio::TempoMark>{{0.0, 120.0}}
                                    << std::vector<audio::BeatMark>{{8, 6, 0.0}} << sixEight
                                    << clickBlockAfter(7 * 11025.0) + 2 << 0;

        // 120 -> 60 bpm at 1.25 s: beats at 0, 0.5, 1.0, 1.75, 2.75.
        std::vector<Click> change{{0, true}};
        const double beatsAt[] = {0.5, 1.0, 1.75, 2.75};
        for (int k = 0; k < 4; ++k) {
            change.push_back({clickBlockAfter(beatsAt[k] * kRate), (k + 1) % 4 == 0});
        }
        QTest::newRow("tempo change")
            << std::vector<audio::TempoMark>{{0.0, 120.0}, {1.25, 60.0}}
            << std::vector<audio::BeatMark>{{4, 4, 0.0}} << change
            << clickBlockAfter(2.75 * kRate) + 2 << 0;

        // 4/4 then 3/4 from 3.0 s: the block after 3.0 s clicks accented.
        std::vector<Click> signature{{0, true}};
        for (int k = 1; k <= 5; ++k) {
            signature.push_back({clickBlockAfter(k * 22050.0), k % 4 == 0});
        }
        signature.push_back({clickBlockAfter(3.0 * kRate), true});
        signature.push_back({clickBlockAfter(3.5 * kRate), false});
        QTest::newRow("signature at 3 s")
            << std::vector<audio::TempoMark>{{0.0, 120.0}}
            << std::vector<audio::BeatMark>{{4, 4, 0.0}, {4, 3, 3.0}} << signature
            << clickBlockAfter(3.5 * kRate) + 2 << 0;

        // Started 9 blocks before 0 s: silent until the song starts, then as
        // from 0 (block indices count from the start).
        std::vector<Click> early;
        for (const Click& c : fourFour) {
            early.push_back({c.block + 9, c.accent});
        }
        QTest::newRow("before the song") << std::vector<audio::TempoMark>{{0.0, 120.0}}
                                         << std::vector<audio::BeatMark>{{4, 4, 0.0}} << early
                                         << clickBlockAfter(5 * 22050.0) + 11 << -9;
    }
    void clicks()
    {
        QFETCH(std::vector<audio::TempoMark>, tempos);
        QFETCH(std::vector<audio::BeatMark>, beats);
        QFETCH(std::vector<Click>, expected);
        QFETCH(int, blocks);
        QFETCH(int, startBlock);

        audio::MetronomeNode node(kRate);
        node.setTempos(std::move(tempos));
        node.setBeats(std::move(beats));
        node.enable();
        node.play();
        OfflineRender r(node, kRate, kBlock);
        node.setPosition(startBlock * kBlock);
        std::vector<Click> got;
        for (int b = 0; b < blocks; ++b) {
            const auto& out = r.block();
            if (out.getMagnitude(0, kBlock) > 0.0f) {
                got.push_back({b, node.oscillator().frequency == 800.0});
                // A click is one block of sine at 0.6 on both channels.
                QVERIFY(out.getMagnitude(0, kBlock) <= 0.6f);
                QCOMPARE(out.getSample(1, 200), out.getSample(0, 200));
            }
        }
        QCOMPARE(int(got.size()), int(expected.size()));
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].block, expected[i].block);
            QCOMPARE(got[i].accent, expected[i].accent);
        }
        QCOMPARE(node.getPosition(), (startBlock + blocks) * kBlock);
    }

    void offIsSilentButFollowsTransport()
    {
        audio::MetronomeNode node(kRate);
        node.setTempos({{0.0, 120.0}});
        node.setBeats({{4, 4, 0.0}});
        node.play();
        OfflineRender r(node, kRate, kBlock);
        for (int b = 0; b < 100; ++b) {
            QCOMPARE(r.block().getMagnitude(0, kBlock), 0.0f);
        }
        QCOMPARE(node.getPosition(), 100 * kBlock);
        node.stop();
        r.block();
        QCOMPARE(node.getPosition(), 100 * kBlock);
    }

    void pianoLoadsAndCuts()
    {
        QTemporaryDir dir;
        QByteArray tones[2];
        const double hz[2] = {440.0, 880.0};
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QString("key%1.m4a").arg(i));
            vynoa::test::ToneSpec spec;
            spec.seconds = 2.0;
            spec.hz = hz[i];
            QString error;
            QVERIFY2(vynoa::test::MakeToneFile(path, spec, {}, &error), qPrintable(error));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            tones[i] = f.readAll();
        }
        audio::PianoNode piano(kRate);
        auto load = [&](const QByteArray& b, int index) {
            const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
            return piano.LoadPitch(p, p + b.size(), index);
        };
        QVERIFY(!load(tones[0], 0));
        QVERIFY(!load(tones[0], 74));
        QVERIFY(load(tones[0], 1));
        QVERIFY(load(tones[1], 2));
        QCOMPARE(piano.sampleLength(0), int64_t(kRate * 11 / 10));
        QVERIFY(!load(QByteArray(100, 'z'), 3));  // undecodable: reported, the key is silent
        QCOMPARE(piano.sampleLength(2), int64_t(kRate * 11 / 10));

        OfflineRender r(piano, kRate, kBlock);
        piano.PlayPitch(0);
        piano.PlayPitch(1);  // same block: only the second note sounds
        QCOMPARE(r.block().getMagnitude(0, kBlock), 0.0f);
        std::vector<float> heard;
        for (int b = 0; b < 40; ++b) {
            const auto& out = r.block();
            heard.insert(heard.end(), out.getReadPointer(1), out.getReadPointer(1) + kBlock);
        }
        const double f = vynoa::test::EstimateFrequency(heard.data() + 4096, heard.size() - 4096, kRate);
        QVERIFY2(std::fabs(f - 880.0) < 5.0, qPrintable(QString::number(f)));

        // A sample plays 1.1 s and then ends.
        for (int b = 0; b < 100; ++b) {
            r.block();
        }
        QCOMPARE(r.block().getMagnitude(0, kBlock), 0.0f);

        piano.PlayPitch(-14);  // outside the slots: nothing
        r.block();
        QCOMPARE(r.block().getMagnitude(0, kBlock), 0.0f);

        // Prepared for a device at another rate, the keys are decoded again:
        // the same length in seconds and the same pitch.
        OfflineRender r48(piano, 48000, kBlock);
        QCOMPARE(piano.sampleLength(0), int64_t(48000 * 11 / 10));
        QCOMPARE(piano.sampleLength(2), int64_t(48000 * 11 / 10));
        QCOMPARE(piano.sampleLength(3), int64_t(0));
        piano.PlayPitch(1);
        r48.block();
        heard.clear();
        for (int b = 0; b < 40; ++b) {
            const auto& out = r48.block();
            heard.insert(heard.end(), out.getReadPointer(0), out.getReadPointer(0) + kBlock);
        }
        const double f48 = vynoa::test::EstimateFrequency(heard.data() + 4096, heard.size() - 4096, 48000);
        QVERIFY2(std::fabs(f48 - 880.0) < 5.0, qPrintable(QString::number(f48)));
    }

    // Keys loaded on a loader thread while blocks render and the device rate
    // changes under it: every slot ends at the new rate and each key sounds
    // exactly as the same sample loaded on one thread at that rate.
    void pianoLoadsOnALoaderThread()
    {
        QTemporaryDir dir;
        std::vector<QByteArray> tones;
        for (const double hz : {330.0, 523.0, 784.0}) {
            const QString path = dir.filePath(QString("key%1.m4a").arg(hz));
            vynoa::test::ToneSpec spec;
            spec.seconds = 1.5;
            spec.hz = hz;
            QString error;
            QVERIFY2(vynoa::test::MakeToneFile(path, spec, {}, &error), qPrintable(error));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            tones.push_back(f.readAll());
        }
        const auto load = [&tones](audio::PianoNode& piano, int index) {
            const QByteArray& b = tones[size_t(index) % tones.size()];
            const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
            return piano.LoadPitch(p, p + b.size(), index);
        };
        constexpr int kKeys = audio::PianoNode::kKeys;

        audio::PianoNode piano(kRate);
        std::atomic<int> loaded{0};
        std::atomic<bool> allDecoded{true};
        std::thread loader([&] {
            for (int k = 1; k <= kKeys; ++k) {
                allDecoded = load(piano, k) && allDecoded;
                ++loaded;
            }
        });
        {
            OfflineRender r(piano, kRate, kBlock);
            while (loaded.load() < 4) {
                r.block();  // takes over whatever was published meanwhile
            }
        }
        OfflineRender r48(piano, 48000, kBlock);  // new rate while loading
        while (loaded.load() < kKeys) {
            r48.block();
        }
        loader.join();
        QVERIFY(allDecoded.load());

        audio::PianoNode reference(48000);
        for (int k : {1, 2, 3, 37, kKeys}) {
            QVERIFY(load(reference, k));
        }
        OfflineRender expected(reference, 48000, kBlock);
        for (int slot = 0; slot < kKeys; ++slot) {
            QCOMPARE(piano.sampleLength(slot), int64_t(48000 * 11 / 10));
        }
        for (int k : {1, 2, 3, 37, kKeys}) {
            piano.PlayPitch(k - 1);
            reference.PlayPitch(k - 1);
            const std::vector<float> heard = r48.render(110);
            const std::vector<float> wanted = expected.render(110);
            QVERIFY(heard == wanted);
            QVERIFY2(vynoa::test::Peak(heard.data(), heard.size()) > 0.1f, qPrintable(QString::number(k)));
        }
    }
};

QTEST_APPLESS_MAIN(TestAudioMetronomePiano)
#include "test_audio_metronome_piano.moc"
