// Imported clips: decoding, trimming, play windows inside a block, pitch
// shift, waveform, rate change.
#include <QtTest>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

#include "Brindle/audio/support/OfflineRender.h"
#include "audio/RawAudioNode.h"
#include "audio/audio/ClipAudio.h"
#include "audio/audio/RawAudioPattern.h"
#include "support/AudioFixtures.h"

using audio::RawAudioPattern;
using vynoa::test::OfflineRender;

namespace {

// Checks imported audio clips from decoding to playback, using tone files generated once into a
// temporary folder. Clips are mostly built directly from a path, two time ranges and a rate, and
// their decoded buffer is examined by sample or by estimated frequency. One test goes through
// RawAudioNode instead, to see how a clip's play window falls within rendered blocks. Decoded
// audio is shared between clips of the same file and rate, so several checks compare buffer
// addresses and depend on the first clip still being alive.
constexpr int kRate = 44100;

}  // namespace

class TestAudioRawClips : public QObject {
    Q_OBJECT
private:
    // The folder is deleted together with the test object, so the files stay available to all
    // tests.
    QTemporaryDir dir_;
    QString mono_;    // 2 s, 440 Hz, 44100 Hz mono wav
    QString stereo_;  // 1 s, 300 Hz, 48000 Hz stereo mp3
    QString surround_;  // 1 s, 6 channels flac

    static std::string s(const QString& q) { return q.toStdString(); }

    // Assumes samples at kRate; audio at another rate has to call EstimateFrequency itself. The
    // range from, from + count must lie inside the buffer, since nothing is checked here.
    static double frequency(const juce::AudioBuffer<float>& b, int channel, int from, int count)
    {
        return vynoa::test::EstimateFrequency(b.getReadPointer(channel) + from, size_t(count), kRate);
    }

private slots:
    // Runs once before the tests; if a file cannot be made, Qt Test does not go on to run them.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QString error;
        vynoa::test::ToneSpec spec;
        spec.seconds = 2.0;
        spec.hz = 440.0;
        mono_ = dir_.filePath("mono.wav");
        QVERIFY2(vynoa::test::MakeToneFile(mono_, spec, {}, &error), qPrintable(error));
        spec = {};
        spec.sample_rate = 48000;
        spec.channels = 2;
        spec.hz = 300.0;
        stereo_ = dir_.filePath("stereo.mp3");
        QVERIFY2(vynoa::test::MakeToneFile(stereo_, spec, {}, &error), qPrintable(error));
        // The remaining fields carry over from the stereo file, so this one is also 300 Hz at
        // 48000 Hz.
        spec.channels = 6;
        surround_ = dir_.filePath("surround.flac");
        QVERIFY2(vynoa::test::MakeToneFile(surround_, spec, {}, &error), qPrintable(error));
    }

    void decodesWholeFile()
    {
        // The first pair of times places the whole audio on the timeline, the second the part that
        // is heard. At 44100 Hz the end at 3 s is sample 132300.
        RawAudioPattern clip(1.0, 3.0, 1.0, 3.0, s(mono_), kRate);
        QCOMPARE(clip.realStart(), kRate);
        QCOMPARE(clip.realEnd(), 3 * kRate);
        QCOMPARE(clip.playEnd(), 3 * kRate);
        QCOMPARE(clip.getRealDuration(), 2.0);
        const auto* buffer = clip.getBuffer();
        QVERIFY(buffer != nullptr);
        // A mono file fills both channels, so the tone can be measured on channel 1 as well.
        QCOMPARE(buffer->getSample(0, 1000), buffer->getSample(1, 1000));
        QVERIFY(std::fabs(frequency(*buffer, 1, 0, 40000) - 440.0) < 2.0);
    }

    void badInputGivesEmptyClip()
    {
        RawAudioPattern missing(0.0, 0.0, 0.0, 0.0, s(dir_.filePath("none.wav")), kRate);
        QCOMPARE(missing.getRealDuration(), 0.0);
        QVERIFY(missing.getWaveform(0.0, 1.0, 100).empty());
        missing.SetPitch(2.0f);  // nothing to shift
        // The file itself decodes in the other tests; a range starting at -1.0 is refused and
        // leaves an empty clip.
        RawAudioPattern negative(0.0, 1.0, -1.0, 1.0, s(mono_), kRate);
        QCOMPARE(negative.getRealDuration(), 0.0);
    }

    void trimming()
    {
        RawAudioPattern clip(0.0, 0.0, 0.0, 0.0, s(mono_), kRate);
        // Longer real range than the audio: keeps the decoded length.
        clip.setRange(1.0, 10.0, 1.0, 10.0, true);
        // The real end follows from the start and the decoded length, 1 s + 2 s, and not from the
        // 10 s asked for.
        QCOMPARE(clip.realStart(), kRate);
        QCOMPARE(clip.realEnd(), 3 * kRate);
        QCOMPARE(clip.playEnd(), 3 * kRate);  // the play window is cut at the real end
        clip.setRange(0.0, 2.0, 0.5, 1.0, true);
        QCOMPARE(clip.playStart(), kRate / 2);
        QCOMPARE(clip.playEnd(), kRate);
        clip.setRange(5.0, 6.0, 5.0, 6.0, false);  // not applied
        // With the last argument false the call changes nothing, so the start is still the 0 set
        // by the call before it.
        QCOMPARE(clip.realStart(), 0);
    }

    void playWindowInsideBlock()
    {
        audio::RawAudioNode node;
        OfflineRender r(node, kRate, 512);
        const int64_t h = node.addPattern(0.0, 0.0, 0.0, 0.0, s(mono_));
        // The clip's audio starts about 2000 samples before its audible window.
        QVERIFY(node.setPatternRange(h, 0.5, 2.5, 0.5 + 2000.0 / kRate, 2.0, true));
        auto clip = node.findPattern(h);
        const int ps = clip->playStart();
        const int rs = clip->realStart();
        // Converting the times to samples may round either way, so the offset of 2000 is allowed
        // to be one sample off.
        QVERIFY(ps - rs >= 1999 && ps - rs <= 2001);
        node.setPosition(ps - 100);  // the window starts 100 samples into the block
        node.play();
        const auto& out = r.block();
        QCOMPARE(out.getMagnitude(0, 0, 100), 0.0f);
        const auto* buffer = clip->getBuffer();
        for (int i = 100; i < 512; i += 37) {
            // Output sample 100 is the first of the window, and the window opens ps - rs samples
            // into the decoded audio, hence the index: i = 100 reads about buffer sample 2000, and
            // i = 137 about 2037.
            QCOMPARE(out.getSample(0, i), buffer->getSample(0, ps - rs + i - 100));
            QCOMPARE(out.getSample(1, i), buffer->getSample(1, ps - rs + i - 100));
        }
        // Touching the block end contributes nothing; the next block plays it.
        node.setPosition(ps - 512);
        QCOMPARE(r.block().getMagnitude(0, 512), 0.0f);
        node.mutePattern(h, true);
        QCOMPARE(r.block().getMagnitude(0, 512), 0.0f);
        node.mutePattern(h, false);
        QVERIFY(r.block().getMagnitude(0, 512) > 0.1f);
        QCOMPARE(node.getPatternRealDuration(h), 2.0);
        // An unknown handle gives a duration of 0 and a refused range instead of an error.
        QCOMPARE(node.getPatternRealDuration(h + 1000), 0.0);
        QVERIFY(!node.setPatternRange(h + 1000, 0, 1, 0, 1, true));
    }

    void pitchShift_data()
    {
        QTest::addColumn<float>("semitones");
        QTest::newRow("octave up") << 12.0f;
        QTest::newRow("five down") << -5.0f;
    }
    void pitchShift()
    {
        QFETCH(float, semitones);
        RawAudioPattern clip(0.0, 0.0, 0.0, 0.0, s(mono_), kRate);
        const int length = clip.getBuffer()->getNumSamples();
        clip.SetPitch(semitones);
        // The buffer is fetched again after the shift because SetPitch can give the clip a
        // different one.
        const auto* shifted = clip.getBuffer();
        QCOMPARE(shifted->getNumSamples(), length);  // same length and place
        // Twelve semitones up is 880 Hz; five down is 440 * 2^(-5/12), about 329.6 Hz. The result
        // may be 1% off.
        const double expect = 440.0 * std::pow(2.0, semitones / 12.0);
        const double got = frequency(*shifted, 0, 10000, 40000);
        QVERIFY2(std::fabs(got - expect) < expect * 0.01, qPrintable(QString::number(got)));
        QCOMPARE(shifted->getSample(1, 20000), shifted->getSample(0, 20000));
        // The pitch is absolute and is applied to the original audio: 0 brings back 440 Hz, so
        // shifts do not add up.
        clip.SetPitch(0.0f);
        QVERIFY(std::fabs(frequency(*clip.getBuffer(), 0, 10000, 40000) - 440.0) < 2.0);
    }

    void stereoAndSurround()
    {
        RawAudioPattern stereo(0.0, 0.0, 0.0, 0.0, s(stereo_), kRate);
        QCOMPARE(stereo.channels(), 2);
        // The third argument is points per second: the 1 s file gives about 100 points per channel
        // rather than 500. The limits of 95 and 110 leave room for the length an mp3 codec adds or
        // drops.
        const auto wave = stereo.getWaveform(0.0, 5.0, 100);  // cut to the end
        QCOMPARE(int(wave.size()), 2);
        QVERIFY(wave.front().size() >= 95 && wave.front().size() <= 110);
        QVERIFY(stereo.getWaveform(3.0, 1.0, 100).empty());
        // The file is 48000 Hz and is converted to the clip's rate; played unconverted, the tone
        // would measure about 275.6 Hz.
        QVERIFY(std::fabs(frequency(*stereo.getBuffer(), 1, 5000, 30000) - 300.0) < 3.0);

        RawAudioPattern mono(0.0, 0.0, 0.0, 0.0, s(mono_), kRate);
        // The waveform follows the channels of the file, so mono gives one list although the
        // buffer has two channels.
        QCOMPARE(int(mono.getWaveform(0.0, 1.0, 100).size()), 1);

        // More than two channels are folded down and sound.
        RawAudioPattern surround(0.0, 0.0, 0.0, 0.0, s(surround_), kRate);
        QVERIFY(surround.getBuffer()->getMagnitude(0, 0, 20000) > 0.1f);
        QVERIFY(surround.getBuffer()->getMagnitude(1, 0, 20000) > 0.1f);
    }

    // Clips of one file (at one rate) play one decoded copy of it, also a
    // clip of a copy of the file the audio was shared to; a mono file is
    // held once for both channels. A file that changed is decoded afresh.
    void clipsOfOneFileShareTheirAudio()
    {
        RawAudioPattern first(0.0, 0.0, 0.0, 0.0, s(mono_), kRate);
        RawAudioPattern second(2.0, 4.0, 2.0, 4.0, s(mono_), kRate);
        QVERIFY(first.getBuffer() != nullptr);
        // The clips sit at different times, yet point to the same buffer: the ranges belong to the
        // clip and the audio to the file and rate.
        QCOMPARE(second.getBuffer(), first.getBuffer());
        // Both channel pointers refer to the same memory for a mono file, so a write to one
        // channel would change the other, and every clip sharing it.
        QCOMPARE(first.getBuffer()->getReadPointer(1), first.getBuffer()->getReadPointer(0));
        RawAudioPattern faster(0.0, 0.0, 0.0, 0.0, s(mono_), 48000);
        QVERIFY(faster.getBuffer() != first.getBuffer());
        // A shift is the clip's own.
        second.SetPitch(3.0f);
        QVERIFY(second.getBuffer() != first.getBuffer());
        QVERIFY(std::fabs(frequency(*first.getBuffer(), 0, 10000, 40000) - 440.0) < 2.0);

        const QString copy = dir_.filePath("copy.wav");
        QVERIFY(QFile::copy(mono_, copy));
        const auto audio = audio::ClipAudio::load(s(mono_), kRate);
        QVERIFY(audio);
        QCOMPARE(&audio->buffer(), first.getBuffer());
        // Registers the audio already decoded under the path of the copy, so the next clip of that
        // path takes it over without decoding.
        audio::ClipAudio::share(audio, s(copy));
        RawAudioPattern ofTheCopy(0.0, 0.0, 0.0, 0.0, s(copy), kRate);
        QCOMPARE(ofTheCopy.getBuffer(), first.getBuffer());

        vynoa::test::ToneSpec other;
        other.hz = 1000.0;
        // The path stays the same and only the content changes, so the path alone must not be
        // enough to find shared audio.
        QVERIFY(vynoa::test::WriteFileBytes(copy, vynoa::test::ToneWavBytes(other)));
        RawAudioPattern changed(0.0, 0.0, 0.0, 0.0, s(copy), kRate);
        QVERIFY(changed.getBuffer() != first.getBuffer());
        QVERIFY(std::fabs(frequency(*changed.getBuffer(), 0, 1000, 40000) - 1000.0) < 5.0);
    }

    // A float file holding NaN and infinities plays them as silence; its
    // other samples are kept as they are.
    void nonFiniteSamplesPlayAsSilence()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<float> samples(2 * kRate);
        for (size_t i = 0; i < samples.size(); ++i) {
            // In each run of seven samples, positions 0, 3 and 5 are non-finite and the other four
            // are 0.25. Seven is odd, so in stereo both channels meet each kind.
            samples[i] = i % 7 == 0 ? nan : i % 7 == 3 ? inf : i % 7 == 5 ? -inf : 0.25f;
        }
        for (int channels : {1, 2}) {
            const QString path = dir_.filePath(QStringLiteral("nan%1.wav").arg(channels));
            QVERIFY(vynoa::test::WriteFileBytes(path, vynoa::test::FloatWavBytes(samples, channels, kRate)));
            RawAudioPattern clip(0.0, 0.0, 0.0, 0.0, s(path), kRate);
            const auto* buffer = clip.getBuffer();
            QVERIFY(buffer && buffer->getNumSamples() > 1000);
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < 1000; ++i) {
                    // Stereo samples are interleaved, so frame 1 of channel 1 is sample 3, an
                    // infinity that must read as 0. For mono both channels read sample i. The file
                    // is already at kRate, which is what allows an exact comparison.
                    const size_t at = size_t(i) * size_t(channels) + size_t(channels == 2 ? c : 0);
                    const float expected = std::isfinite(samples[at]) ? samples[at] : 0.0f;
                    QCOMPARE(buffer->getSample(c, i), expected);
                }
            }
        }
    }

    void rateChangeRedecodesAndReshifts()
    {
        RawAudioPattern clip(1.0, 3.0, 1.0, 3.0, s(mono_), kRate);
        clip.SetPitch(12.0f);
        // The change of rate must keep both the place in seconds, 1 s now being sample 48000, and
        // the octave shift set before it.
        clip.setSampleRate(48000);
        QCOMPARE(clip.realStart(), 48000);
        QCOMPARE(clip.sampleRate(), 48000);
        const auto* b = clip.getBuffer();
        // The helper above would assume 44100 Hz and read the 880 Hz tone as about 808.5 Hz.
        const double got = vynoa::test::EstimateFrequency(b->getReadPointer(0) + 10000, 40000, 48000);
        QVERIFY2(std::fabs(got - 880.0) < 9.0, qPrintable(QString::number(got)));
    }
};

QTEST_APPLESS_MAIN(TestAudioRawClips)
#include "test_audio_raw_clips.moc"
