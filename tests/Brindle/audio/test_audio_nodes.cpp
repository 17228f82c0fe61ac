// Node base, gain/pan/mixer/limiter nodes and the singing source node,
// rendered offline.
#include <QtTest>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <limits>
#include <vector>

#include "Brindle/audio/support/OfflineRender.h"
#include "audio/AISingerNode.h"
#include "audio/Callbacks.h"
#include "audio/FileSampleFormat.h"
#include "audio/GainNode.h"
#include "audio/Mixer.h"
#include "audio/PanoramaNode.h"
#include "audio/PeakLimiterNode.h"
#include "media/codec/FileDataSource.h"

using vynoa::test::OfflineRender;

namespace {

// Renders the gain, pan, mixer, limiter and singing source nodes block by block without an audio
// device and compares the samples with values worked out by hand. The tests share one pattern: a
// node is set up, wrapped in an OfflineRender, fed a block and then asked for its output,
// position, gain or meter. Transport is counted in samples, so the sample rate has to be set
// before a time in seconds is turned into a position. Level and position callbacks are global to
// the process, which is why they are dropped again after each test.
std::vector<float> constant(size_t n, float v)
{
    return std::vector<float>(n, v);
}

}  // namespace

// Each private slot is a test that Qt Test finds by name; a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row. Nodes are locals of the tests, so
// no node state carries over from one to the next.
class TestAudioNodes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // returned early. The callbacks installed below capture locals of the test by reference, so
    // one left installed would write to a dead stack frame when a later test renders a block.
    void cleanup()
    {
        audio::setLevelCallback(nullptr);
        audio::setPositionCallback(nullptr);
    }

    void baseTransport()
    {
        audio::GainNode node;
        QCOMPARE(node.getPosition(), 0);
        QVERIFY(!node.isPlaying());
        QCOMPARE(node.getSampleRate(), 44100);
        node.setSampleRate(48000);
        // A seek converts seconds with the current rate: 1.5 s at 48000 Hz is sample 72000. At the
        // default 44100 Hz it would be 66150, so the rate has to be set first.
        node.seek(1.5);
        QCOMPARE(node.getPosition(), 72000);
        // Positions before the start of the song are legal and are not clamped to 0: -0.1 s
        // becomes -4800.
        node.seek(-0.1);
        QCOMPARE(node.getPosition(), -4800);
        audio::Mixer mixer;
        // The host passes the rate as a double, and the fraction is cut off rather than rounded,
        // so 44100.9 is kept as 44100.
        mixer.prepareToPlay(44100.9, 512);
        QCOMPARE(mixer.getSampleRate(), 44100);
        QCOMPARE(mixer.getNumPrograms(), 0);
        juce::MemoryBlock state;
        mixer.getStateInformation(state);
        QCOMPARE(int(state.getSize()), 0);
    }

    void gainClamps_data()
    {
        QTest::addColumn<float>("given");
        QTest::addColumn<float>("stored");
        QTest::newRow("above") << 3.0f << 2.0f;
        QTest::newRow("below") << -0.5f << 0.0f;
        QTest::newRow("inside") << 0.25f << 0.25f;
    }
    // Both gain nodes keep the factor within 0 to 2. The rendered sample proves that the clamped
    // value is the one applied: 3.0 is stored as 2.0, so an input of 0.5 leaves as 1.0.
    void gainClamps()
    {
        QFETCH(float, given);
        QFETCH(float, stored);
        audio::GainNode master;
        audio::PanoramaNode pan;
        master.setGain(given);
        pan.setGain(given);
        QCOMPARE(master.getGain(), stored);
        QCOMPARE(pan.getGain(), stored);
        OfflineRender r(master, 44100, 64);
        const auto in = constant(64, 0.5f);
        const auto& out = r.block(64, in.data());
        QCOMPARE(out.getSample(1, 10), 0.5f * stored);
    }

    // Pan runs from -10 to 10 and lowers only the side turned away from, in a straight line: 5
    // gives left 1 - 5/10 = 0.5 while right stays 1. Values outside are clamped, so 30 acts like
    // 10 and silences the left.
    void panLaw_data()
    {
        QTest::addColumn<float>("pan");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("right");
        QTest::newRow("centre") << 0.0f << 1.0f << 1.0f;
        QTest::newRow("right half") << 5.0f << 0.5f << 1.0f;
        QTest::newRow("left quarter") << -2.5f << 1.0f << 0.75f;
        QTest::newRow("beyond right") << 30.0f << 0.0f << 1.0f;
        QTest::newRow("hard left") << -10.0f << 1.0f << 0.0f;
    }
    void panLaw()
    {
        QFETCH(float, pan);
        QFETCH(float, left);
        QFETCH(float, right);
        audio::PanoramaNode node;
        node.setPan(pan);
        // The gain multiplies both sides after or before the pan alike, so the centre row yields
        // 0.5 on each channel.
        node.setGain(0.5f);
        OfflineRender r(node, 44100, 32);
        const auto in = constant(32, 1.0f);
        const auto& out = r.block(32, in.data());
        QCOMPARE(out.getSample(0, 3), left * 0.5f);
        QCOMPARE(out.getSample(1, 3), right * 0.5f);
    }

    void mutedTrackStillMetersWholeBlock()
    {
        audio::PanoramaNode node;
        node.setTrackId(7);
        node.setMute(true);
        std::atomic<int> reportedTrack{0};
        std::atomic<float> reportedLeft{0.0f};
        // The lambda stores what the node reports during the block; the values are read only after
        // the block has returned.
        audio::setLevelCallback([&](int id, float l, float) {
            reportedTrack = id;
            reportedLeft = l;
        });
        OfflineRender r(node, 44100, 256);
        // A block whose peak is in its last sample: the meter must see it.
        std::vector<float> in(256, 0.0f);
        // A meter that looked at just the first part of the block would report 0 here.
        in[255] = 0.8f;
        const auto& out = r.block(256, in.data());
        QCOMPARE(reportedTrack.load(), 7);
        QCOMPARE(reportedLeft.load(), 0.8f);
        QCOMPARE(out.getMagnitude(0, 256), 0.0f);  // muted after metering
        // One rendered block counts as one meter update, whether or not the track is muted.
        QCOMPARE(node.meter().count(), 1);
    }

    // For wav the bit depth picks the format: 16, 24 and 32 give 1, 2 and 3, and other depths such
    // as 8 are refused with -1. The mp3 and m4a rows give 8 whatever the bits argument holds. The
    // match is case-sensitive, and a path without a dot is taken whole as the extension. In
    // "dir.wav/file" the text after the dot is "wav/file", which matches nothing.
    void fileSampleFormatByExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("format");
        QTest::newRow("wav 16") << "out/a.wav" << 16 << 1;
        QTest::newRow("wav 24") << "a.wav" << 24 << 2;
        QTest::newRow("wav 32") << "a.wav" << 32 << 3;
        QTest::newRow("wav 8") << "a.wav" << 8 << -1;
        QTest::newRow("upper-case WAV") << "a.WAV" << 16 << -1;
        QTest::newRow("flac") << "a.flac" << 16 << -1;
        QTest::newRow("mp3 ignores bits") << "a.mp3" << 128000 << 8;
        QTest::newRow("m4a") << "a.m4a" << 0 << 8;
        QTest::newRow("no dot: whole path") << "wav" << 16 << 1;
        QTest::newRow("dot in folder only") << "dir.wav/file" << 16 << -1;
    }
    void fileSampleFormatByExtension()
    {
        QFETCH(QString, path);
        QFETCH(int, bits);
        QFETCH(int, format);
        QCOMPARE(audio::fileSampleFormat(path.toStdString(), bits), format);
    }

    void mutedTrackExportsSilence()
    {
        QTemporaryDir dir;
        audio::PanoramaNode node;
        // An extension without a sample format makes the open fail, and the node must not be left
        // in the writing state.
        QVERIFY(!node.openFile(dir.filePath("t.flac").toStdString(), 2, 44100, 16));
        QVERIFY(!node.isWriting());

        const std::string path = dir.filePath("t.wav").toStdString();
        QVERIFY(node.openFile(path, 2, 44100, 16));
        QVERIFY(node.isWriting());
        node.setMute(true);
        std::atomic<float> reported{0.0f};
        audio::setLevelCallback([&](int, float l, float) { reported = l; });
        OfflineRender r(node, 44100, 512);
        const auto in = constant(512, 0.5f);
        for (int b = 0; b < 20; ++b) {
            r.block(512, in.data());
        }
        QCOMPARE(reported.load(), 0.5f);  // the meter hears the track
        // The file has to be closed before it is read back below, so that its whole content is on
        // disk.
        QVERIFY(node.closeFile());
        QVERIFY(!node.isWriting());

        std::unique_ptr<audio::FileDataSource> file(audio::FileDataSource::create(path, 44100));
        QVERIFY(file != nullptr);
        QCOMPARE(file->getFormat().channels, 2);
        // The count covers the samples of both channels, not frames: 20 blocks of 512 frames in
        // stereo are 20480 samples. Muting therefore writes zeros and does not shorten the export.
        QCOMPARE(file->getSampleCount(), int64_t(20 * 512 * 2));
        const float* data = file->getData();
        // Comparing by magnitude finds a negative peak too; a plain maximum of 0 would also be met
        // by samples below zero.
        QCOMPARE(*std::max_element(data, data + file->getSampleCount(),
                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
                 0.0f);
    }

    // Even input channels are summed into output 0 and odd ones into output 1, in place. Channels
    // 0 and 4 give 0.125 + 0.5 = 0.625 on the left, channel 5 alone gives 0.25 on the right. The
    // block is passed straight to processBlock because the buffer needs 20 channels.
    void mixerSumsEvenLeftOddRight()
    {
        audio::Mixer mixer;
        OfflineRender r(mixer, 44100, 16);
        juce::AudioBuffer<float> buffer(20, 16);
        buffer.clear();
        for (int i = 0; i < 16; ++i) {
            buffer.setSample(5, i, 0.25f);
            buffer.setSample(4, i, 0.5f);
            buffer.setSample(0, i, 0.125f);
        }
        juce::MidiBuffer midi;
        mixer.processBlock(buffer, midi);
        QCOMPARE(buffer.getSample(0, 3), 0.625f);
        QCOMPARE(buffer.getSample(1, 3), 0.25f);
    }

    void limiterKeepsThePlayClock()
    {
        audio::PeakLimiterNode limiter;
        limiter.setNodeId(3);
        std::vector<double> positions;
        // The callback receives the position in seconds at the start of the block, before the node
        // advances. The first playing block reports 0.0 and leaves the position at 480; the next
        // reports 480 / 48000 = 0.01.
        audio::setPositionCallback([&](double s) { positions.push_back(s); });
        OfflineRender r(limiter, 48000, 480);
        r.block();
        QVERIFY(positions.empty());  // stopped: no clock
        limiter.play();
        const auto in = constant(480, 0.3f);
        const auto& out = r.block(480, in.data());
        QCOMPARE(out.getSample(0, 100), 0.3f);  // passes unchanged
        QCOMPARE(positions.size(), size_t(1));
        QCOMPARE(positions[0], 0.0);
        QCOMPARE(limiter.getPosition(), 480);
        r.block();
        QCOMPARE(positions.back(), 0.01);
    }

    // A mix of several sines, the loud one from block 20 to 40 only.
    void limiterLimits()
    {
        constexpr int kRate = 48000, kBlock = 256;
        audio::PeakLimiterNode limiter;
        OfflineRender r(limiter, kRate, kBlock);
        std::vector<float> in(kBlock);
        // Fills the shared input buffer with one block and returns a pointer to it, valid until
        // the next call overwrites it. Time is taken from the absolute block number, so
        // consecutive blocks join without a jump in phase. The weights 0.6 and 0.4 add up to 1, so
        // no sample exceeds the amplitude.
        auto signal = [&](int block, double amplitude) {
            for (int i = 0; i < kBlock; ++i) {
                const double t = double(block * kBlock + i) / kRate;
                in[size_t(i)] = float(amplitude * (0.6 * std::sin(2 * M_PI * 220 * t) +
                                                   0.4 * std::sin(2 * M_PI * 1330 * t)));
            }
            return in.data();
        };
        // Quiet: bit-exact (the whole block, on both channels).
        for (int b = 0; b < 20; ++b) {
            // A peak of at most 0.95 lies below the threshold, which the loud part shows to be
            // above 0.97, so the gain must stay at exactly 1.
            const float* x = signal(b, 0.95);
            const auto& out = r.block(kBlock, x);
            for (int c = 0; c < 2; ++c) {
                QVERIFY(std::equal(x, x + kBlock, out.getReadPointer(c)));
            }
        }
        // Loud: never above the threshold, but not crushed either.
        float loudPeak = 0.0f;
        for (int b = 20; b < 40; ++b) {
            const auto& out = r.block(kBlock, signal(b, 3.0));
            for (int c = 0; c < 2; ++c) {
                loudPeak = std::max(loudPeak, out.getMagnitude(c, 0, kBlock));
            }
        }
        QVERIFY(loudPeak <= audio::PeakLimiterNode::kThreshold);
        QVERIFY(loudPeak > 0.97f);
        // Peaks near 3 need a gain of roughly a third to fit under the threshold, so a value below
        // 0.5 shows that the reduction is still held when the burst ends.
        QVERIFY(limiter.limiterGain(0) < 0.5f);
        // Right after the burst the release is still under way ...
        const float* x = signal(40, 0.5);
        const auto& first = r.block(kBlock, x);
        QVERIFY(!std::equal(x, x + kBlock, first.getReadPointer(0)));
        // ... and within 200 ms (ten release times) quiet audio is untouched again.
        for (int b = 41; b < 41 + kRate / 5 / kBlock; ++b) {
            r.block(kBlock, signal(b, 0.5));
        }
        QCOMPARE(limiter.limiterGain(0), 1.0f);
        x = signal(100, 0.5);
        QVERIFY(std::equal(x, x + kBlock, r.block(kBlock, x).getReadPointer(1)));
        // A reset drops any reduction at the next block.
        r.block(kBlock, signal(101, 4.0));
        QVERIFY(limiter.limiterGain(1) < 1.0f);
        // Without the reset the next block would still be scaled by the release, as block 40 was.
        limiter.resetLimiter();
        x = signal(102, 0.5);
        QVERIFY(std::equal(x, x + kBlock, r.block(kBlock, x).getReadPointer(1)));
    }

    // NaN and infinities from any node before it reach neither the output
    // nor the meter: they are silence, and the rest of the block is kept.
    void limiterNeverPassesNonFinite()
    {
        constexpr int kBlock = 256;
        audio::PeakLimiterNode limiter;
        OfflineRender r(limiter, 48000, kBlock);
        std::vector<float> in(kBlock, 0.5f);
        // One sample of each non-finite kind, spread out so that finite neighbours on both sides
        // can be checked.
        in[3] = std::numeric_limits<float>::quiet_NaN();
        in[100] = std::numeric_limits<float>::infinity();
        in[200] = -std::numeric_limits<float>::infinity();
        // Several blocks are rendered because a bad value that got into the limiter's running
        // state would show up in the blocks after it.
        for (int b = 0; b < 3; ++b) {
            const auto& out = r.block(kBlock, in.data());
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < kBlock; ++i) {
                    QCOMPARE(out.getSample(c, i), std::isfinite(in[size_t(i)]) ? 0.5f : 0.0f);
                }
            }
        }
        // An infinity counted as a peak would have pulled the gain down; 0.5 on its own needs no
        // reduction.
        QCOMPARE(limiter.limiterGain(0), 1.0f);
        QVERIFY(std::isfinite(limiter.meter().left()) && limiter.meter().left() > 0.4f);
    }

    void singerNodeMutesAndScales()
    {
        audio::AISingerNode node;
        // At 1000 Hz the one-second patterns span 1000 samples, and the 100-sample fragments
        // outlast the five playing blocks of 10.
        node.setSampleRate(1000);
        const int64_t a = node.addPattern(0.0, 1.0, 0.0, 1.0);
        const int64_t b = node.addPattern(0.0, 1.0, 0.0, 1.0);
        QVERIFY(a != b && a > 0 && b > 0);
        QVERIFY(node.addFragment(a, audio::Fragment::fromSamples(constant(100, 0.25f), 0, 0, 0, 0, 0)) > 0);
        QVERIFY(node.addFragment(b, audio::Fragment::fromSamples(constant(100, 0.5f), 0, 0, 0, 0, 0)) > 0);
        // A fragment for an unknown pattern id is refused with -1.
        QCOMPARE(node.addFragment(12345, audio::Fragment::fromSamples(constant(10, 1.0f), 0, 0, 0, 0, 0)),
                 int64_t(-1));

        OfflineRender r(node, 1000, 10);
        node.setSampleRate(1000);
        // Stopped: silence, no advance.
        QCOMPARE(r.block().getMagnitude(0, 10), 0.0f);
        QCOMPARE(node.getPosition(), 0);

        node.play();
        QCOMPARE(r.block().getSample(0, 5), 0.75f);
        node.mutePattern(b, true);
        // Muting is a flag and not a count: after two mutes a single unmute brings the pattern
        // back, as the 1.5 below shows, (0.25 + 0.5) * 2.
        node.mutePattern(b, true);
        QCOMPARE(r.block().getSample(1, 5), 0.25f);
        node.mutePattern(b, false);
        node.setSourceVolume(2.5f);
        QCOMPARE(node.getSourceVolume(), 2.0f);
        QCOMPARE(r.block().getSample(0, 5), 1.5f);
        node.setSourceVolume(-1.0f);
        QCOMPARE(node.getSourceVolume(), 0.0f);
        QCOMPARE(r.block().getMagnitude(0, 10), 0.0f);
        // Four playing blocks of 10 samples: the transport moves on while a pattern is muted and
        // while the volume is 0.
        QCOMPARE(node.getPosition(), 40);

        node.setSourceVolume(1.0f);
        QVERIFY(node.removePattern(a));
        // Removing an id twice is harmless but reports false, and a removed id counts as not
        // muted.
        QVERIFY(!node.removePattern(a));
        QCOMPARE(r.block().getSample(0, 5), 0.5f);
        QVERIFY(!node.isPatternMuted(a));
    }

    void singerNodeHandlesBlocksLongerThanAPattern()
    {
        audio::AISingerNode node;
        node.setSampleRate(44100);
        const int64_t p = node.addPattern(0.0, 1.0, 0.0, 1.0);
        node.addFragment(p, audio::Fragment::fromSamples(constant(20000, 0.5f), 0, 0, 0, 0, 0));
        // The block is far longer than in the other tests, yet still inside the 20000-sample
        // fragment, so the level must hold up to the last sample, 9999.
        OfflineRender r(node, 44100, 10000);
        node.play();
        const auto& out = r.block(10000);
        // Past the built-in fade-in, every slice carries the fragment.
        QCOMPARE(out.getSample(0, 5000), 0.5f);
        QCOMPARE(out.getSample(1, 9999), 0.5f);
        QCOMPARE(node.getPosition(), 10000);
    }

    void rateChangeMovesPendingPatterns()
    {
        audio::AISingerNode node;
        node.setSampleRate(48000);
        const int64_t p = node.addPattern(1.0, 2.0, 1.0, 2.0);
        node.setPosition(96000);
        // Positions keep their time, not their sample number: 96000 at 48000 Hz is 2 s and becomes
        // 88200. The pattern, starting at 1 s, moves from 48000 to 44100 even though no block has
        // been rendered.
        node.resample(44100);  // the pattern was never handed to the renderer
        QCOMPARE(node.getPosition(), 88200);
        QCOMPARE(node.findPattern(p)->playStart(), 44100);
        QCOMPARE(node.findPattern(p)->sampleRate(), 44100);
    }
};

// The tests run without an application object, so they cannot count on an event loop. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestAudioNodes)
#include "test_audio_nodes.moc"
