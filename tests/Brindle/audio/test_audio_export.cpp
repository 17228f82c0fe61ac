// Off-line export through the engine on the null device: a small song (two
// singing tracks, one clip track, pan and mute) rendered by the export thread
// into WAV/MP3/M4A, whole mix or per track; exact lengths, levels, progress,
// the refusals, cancel and write failures (nothing left behind), playback
// restored afterwards, reverb tails in the file and exports that start from
// silence. The test thread is the framework's message thread and
// dispatches its queue while it waits for the end of an export.
#include <QtTest>
#include <QTemporaryDir>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/MetronomeNode.h"
#include "audio/ProcessorBase.h"
#include "media/codec/FFmpegAudioDecoder.h"
#include "media/codec/FFmpegAudioEncoder.h"
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"

namespace {

std::string s(const QString& path)
{
    return path.toStdString();
}

// What the callbacks reported for one export.
struct ExportWatch {
    std::mutex mutex;
    std::vector<double> progress;
    std::atomic<int> ends{0};
    std::atomic<int> failures{0};
    std::atomic<int> beforeRestore{0};  // callbacks that came before playback was back

    ExportWatch()
    {
        audio::setExportProgressCallback([this](double f) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(f);
        });
        auto restored = [this] {
            if (audio::AudioContext::getInstance()->isExporting()) ++beforeRestore;
        };
        audio::setExportEndCallback([this, restored] { restored(); ++ends; });
        audio::setExportFailedCallback([this, restored] { restored(); ++failures; });
    }
    ~ExportWatch()
    {
        audio::setExportProgressCallback(nullptr);
        audio::setExportEndCallback(nullptr);
        audio::setExportFailedCallback(nullptr);
    }
    bool done() const { return ends.load() + failures.load() > 0; }
};

// Dispatches the framework's queue until `done` or the timeout.
template <typename Pred>
bool dispatchUntil(Pred done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void dispatchFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
}

struct Decoded {
    int channels = 0;
    std::vector<float> samples;  // interleaved
    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    // Mean and peak of one channel over [from, to) frames.
    double mean(int ch, int64_t from, int64_t to) const
    {
        double sum = 0;
        for (int64_t i = from; i < to; ++i) sum += samples[size_t(i * channels + ch)];
        return sum / double(to - from);
    }
    float peak(int ch, int64_t from = 0, int64_t to = -1) const
    {
        if (to < 0) to = frames();
        float p = 0;
        for (int64_t i = from; i < to; ++i) p = std::max(p, std::fabs(samples[size_t(i * channels + ch)]));
        return p;
    }
};

Decoded decode(const QString& path, int rate)
{
    Decoded out;
    media::FFmpegAudioDecoder decoder;
    if (!decoder.openFile(s(path), rate)) {
        return out;
    }
    float* data = nullptr;
    const int64_t n = decoder.readAll(&data);
    out.channels = decoder.outputFormat().channels;
    out.samples.assign(data, data + n);
    std::free(data);
    return out;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Frames in a WAV file's data chunk, read from its header.
int64_t wavFrames(const QString& path)
{
    const QByteArray b = readBytes(path);
    int blockAlign = 0;
    for (int pos = 12; pos + 8 <= b.size();) {
        const QByteArray id = b.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        if (id == "fmt ") blockAlign = qFromLittleEndian<quint16>(b.constData() + pos + 20);
        if (id == "data") return blockAlign > 0 ? int64_t(size) / blockAlign : -1;
        pos += 8 + int(size) + int(size & 1);
    }
    return -1;
}

// A file that an export to the same name must leave untouched.
bool writeEarlierFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("earlier file") == 12;
}

int64_t expectedFrames(int rate, double start, double duration)
{
    return int64_t(rate * (start + duration)) - int64_t(rate * start);
}

}  // namespace

class TestAudioExport : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString clipFile_;
    int singerA_ = 0, singerB_ = 0, clipTrack_ = 0;
    int rate_ = 0;

    // Engine on the null device at `rate`, with the song:
    // - singer A: 0.25 DC from 0.5 s to 2.5 s, panned hard left;
    // - singer B: 0.5 DC from 1.0 s to 3.0 s, muted;
    // - clip: a 440 Hz tone of peak 0.5 from 1.0 s to 3.0 s, panned hard right.
    void startEngine(int rate)
    {
        auto* ctx = audio::AudioContext::createInstance();
        auto setup = ctx->getDeviceManager().getAudioDeviceSetup();
        setup.sampleRate = rate;
        ctx->getDeviceManager().setAudioDeviceSetup(setup, true);
        QVERIFY(audio::create());
        QVERIFY(audio::start());
        rate_ = audio::getSampleRate();
        QCOMPARE(rate_, rate);

        singerA_ = audio::addTrack(0);
        singerB_ = audio::addTrack(0);
        clipTrack_ = audio::addTrack(1);
        const int64_t pa = audio::addAISingerPattern(singerA_, 0.0, 4.0, 0.0, 4.0);
        const int64_t pb = audio::addAISingerPattern(singerB_, 0.0, 4.0, 0.0, 4.0);
        QVERIFY(audio::AddAISingerFragment(singerA_, pa,
                                           audio::Fragment::fromSamples(std::vector<float>(size_t(2 * rate_), 0.25f),
                                                                        rate_ / 2, 0, 0, 0, 0)) > 0);
        QVERIFY(audio::AddAISingerFragment(singerB_, pb,
                                           audio::Fragment::fromSamples(std::vector<float>(size_t(2 * rate_), 0.5f),
                                                                        rate_, 0, 0, 0, 0)) > 0);
        QVERIFY(audio::addRawAudioPattern(clipTrack_, 1.0, 3.0, 1.0, 3.0, s(clipFile_)) > 0);
        audio::setAISingerPanorama(singerA_, -10.0f);
        audio::setRawAudioPanorama(clipTrack_, 10.0f);
        audio::setTrackMute(singerB_, true);
    }

    void stopEngine()
    {
        audio::stop();
        audio::destroy();
    }

    QString path(const QString& name) const { return tmp_.filePath(name); }

    QStringList leftovers() const
    {
        return QDir(tmp_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    void clearFolder()
    {
        for (const auto& f : leftovers()) {
            if (f != QFileInfo(clipFile_).fileName()) QFile::remove(path(f));
        }
    }

    QStringList exportFiles() const
    {
        QStringList out = leftovers();
        out.removeAll(QFileInfo(clipFile_).fileName());
        return out;
    }

    bool runExport(ExportWatch& watch, const std::vector<int>& ids, const std::vector<std::string>& paths,
                   int channels, int rate, int bits, double start, double duration)
    {
        if (!audio::exportAudio(ids, paths, channels, rate, bits, start, duration)) {
            return false;
        }
        return dispatchUntil([&] { return watch.done(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        vynoa::test::ToneSpec spec;
        spec.channels = 2;
        spec.seconds = 2.0;
        spec.hz = 440.0;
        spec.amplitude = 0.5;
        clipFile_ = tmp_.filePath("clip.wav");
        QString error;
        QVERIFY2(vynoa::test::MakeToneFile(clipFile_, spec, {"-c:a", "pcm_f32le"}, &error), qPrintable(error));
    }

    void cleanup()
    {
        if (audio::exists()) stopEngine();
        clearFolder();
    }

    void wholeMix_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("exact");
        for (int rate : {44100, 48000}) {
            const QByteArray r = QByteArray::number(rate);
            QTest::newRow(r + " wav16") << rate << "mix.wav" << 16 << true;
            QTest::newRow(r + " wav24") << rate << "mix.wav" << 24 << true;
            QTest::newRow(r + " wav32") << rate << "mix.wav" << 32 << true;
            QTest::newRow(r + " mp3") << rate << "mix.mp3" << 192000 << false;
            QTest::newRow(r + " m4a") << rate << "mix.m4a" << 192000 << false;
        }
    }

    // The whole mix from a start > 0: exact length, the tracks where they
    // belong, progress from just above 0 to exactly 1.
    void wholeMix()
    {
        QFETCH(int, rate);
        QFETCH(QString, name);
        QFETCH(int, bits);
        QFETCH(bool, exact);
        startEngine(rate);
        const double start = 0.7, duration = 2.0;
        ExportWatch watch;
        QVERIFY(runExport(watch, {audio::getMasterNodeId()}, {s(path(name))}, 2, rate, bits, start, duration));
        QCOMPARE(watch.ends.load(), 1);
        QCOMPARE(watch.failures.load(), 0);
        QCOMPARE(watch.beforeRestore.load(), 0);
        QCOMPARE(exportFiles(), QStringList{name});

        const int64_t frames = expectedFrames(rate, start, duration);
        const Decoded d = decode(path(name), rate);
        QCOMPARE(d.channels, 2);
        if (exact) {
            QCOMPARE(wavFrames(path(name)), frames);
            QCOMPARE(d.frames(), frames);
        } else {
            // A whole-file read of an MP3 has its container's length, which
            // counts the encoder's priming and the padding of the last frame
            // (up to two frames).
            const int64_t codecFrame = name.endsWith(".mp3") ? 2 * 1152 : 1024;
            QVERIFY2(std::llabs(d.frames() - frames) <= codecFrame,
                     qPrintable(QString("%1 frames for %2").arg(d.frames()).arg(frames)));
        }
        // 1.3 s to 1.7 s of the song: singer A on the left, the clip on the
        // right, singer B muted.
        const int64_t from = int64_t((1.3 - start) * rate), to = int64_t((1.7 - start) * rate);
        const double tol = bits == 16 ? 1e-3 : (exact ? 1e-5 : 2e-2);
        QVERIFY(std::fabs(d.mean(0, from, to) - 0.25) < tol);
        QVERIFY(std::fabs(d.peak(1, from, to) - 0.5) < 0.02);
        QVERIFY(std::fabs(d.mean(1, from, to)) < 0.01);
        // Before 1.0 s the clip is silent; so is the right channel.
        QVERIFY(d.peak(1, 0, int64_t(0.25 * rate)) < (exact ? 1e-6f : 0.02f));

        std::lock_guard<std::mutex> lock(watch.mutex);
        const auto& p = watch.progress;
        QCOMPARE(int64_t(p.size()), (frames + 255) / 256);
        QCOMPARE(p.front(), 256.0 / double(frames));
        QCOMPARE(p.back(), 1.0);
        QVERIFY(std::is_sorted(p.begin(), p.end()));
    }

    // The encoder drains its resampler when the file is finished: a file at
    // another rate than the engine's ends on the exact frame.
    void fileAtAnotherRate()
    {
        startEngine(48000);
        ExportWatch watch;
        QVERIFY(runExport(watch, {audio::getMasterNodeId()}, {s(path("r.wav"))}, 2, 44100, 16, 0.3, 1.5));
        QCOMPARE(wavFrames(path("r.wav")), int64_t(1.5 * 44100));
    }

    void sameExportTwiceIsIdentical()
    {
        startEngine(44100);
        for (const char* name : {"a.wav", "b.wav"}) {
            ExportWatch watch;
            QVERIFY(runExport(watch, {audio::getMasterNodeId()}, {s(path(name))}, 2, 44100, 24, 0.2, 2.5));
        }
        const QByteArray a = readBytes(path("a.wav"));
        QVERIFY(a.size() > 1000);
        QCOMPARE(readBytes(path("b.wav")), a);
    }

    // A singing track with reverb: a second of tone from 0.2 s, the other
    // tracks muted. Returns the track.
    int addReverbTrack(bool reverb)
    {
        const int track = audio::addTrack(0);
        const int64_t pattern = audio::addAISingerPattern(track, 0.0, 4.0, 0.0, 4.0);
        std::vector<float> tone(static_cast<size_t>(rate_));
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / rate_));
        }
        audio::AddAISingerFragment(track, pattern, audio::Fragment::fromSamples(tone, rate_ / 5, 0, 0, 0, 0));
        audio::SetPresetReverbSwitch(track, reverb);
        audio::SetPresetReverb(track, 4, 0.0f);
        audio::setTrackMute(singerA_, true);
        audio::setTrackMute(clipTrack_, true);
        return track;
    }

    void reverbTailAfterTheLastFragment_data()
    {
        QTest::addColumn<bool>("reverb");
        QTest::newRow("reverb on") << true;
        QTest::newRow("reverb off") << false;
    }
    void reverbTailAfterTheLastFragment()
    {
        QFETCH(bool, reverb);
        startEngine(44100);
        addReverbTrack(reverb);
        ExportWatch watch;
        QVERIFY(runExport(watch, {audio::getMasterNodeId()}, {s(path("tail.wav"))}, 2, 44100, 32, 0.0, 3.0));
        const Decoded d = decode(path("tail.wav"), 44100);
        QCOMPARE(d.frames(), int64_t(3 * 44100));
        // The tone ends at 1.2 s.
        const auto rms = [&](double from, double to) {
            double sum = 0.0;
            for (int64_t i = int64_t(from * 44100); i < int64_t(to * 44100); ++i) {
                sum += double(d.samples[size_t(2 * i)]) * d.samples[size_t(2 * i)];
            }
            return std::sqrt(sum / ((to - from) * 44100));
        };
        const double tone = rms(0.5, 1.0);
        const double soon = rms(1.25, 1.5);
        const double late = rms(2.5, 3.0);
        const QString got = QString("tone %1, soon after %2, late %3").arg(tone).arg(soon).arg(late);
        if (reverb) {
            QVERIFY2(soon > 0.01 * tone, qPrintable(got));
            QVERIFY2(late > 0.0 && late < 0.1 * soon, qPrintable(got));
        } else {
            QVERIFY2(d.peak(0, int64_t(1.25 * 44100)) == 0.0f, qPrintable(got));
        }
    }

    void reverbExportsRepeat()
    {
        // Playback between the exports leaves a tail in the reverb; each
        // export starts from silence all the same.
        startEngine(44100);
        addReverbTrack(true);
        ExportWatch first;
        QVERIFY(runExport(first, {audio::getMasterNodeId()}, {s(path("first.wav"))}, 2, 44100, 24, 0.0, 2.0));
        audio::seek(0.5);
        audio::startBeat();
        dispatchFor(400);
        audio::stopBeat();
        ExportWatch second;
        QVERIFY(runExport(second, {audio::getMasterNodeId()}, {s(path("second.wav"))}, 2, 44100, 24, 0.0, 2.0));
        const QByteArray a = readBytes(path("first.wav"));
        QVERIFY(a.size() > 1000);
        QCOMPARE(readBytes(path("second.wav")), a);
    }

    void playbackRestored_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << true;
        QTest::newRow("paused") << false;
    }

    // Playing at t plays on at t, paused stays paused at t, the metronome is
    // back on and the file carries no click.
    void playbackRestored()
    {
        QFETCH(bool, playing);
        startEngine(44100);
        auto* ctx = audio::AudioContext::getInstance();
        audio::SetSongTempos({{0.0, 120.0}});
        audio::SetSongBeats({{4, 4, 0.0}});
        audio::seek(1.5);
        audio::startMetronome();
        if (playing) audio::startBeat();
        const double before = audio::getPlayPosition();

        ExportWatch watch;
        bool playingInside = false;
        QVERIFY(audio::exportAudio({audio::getMasterNodeId()}, {s(path("quiet.wav"))}, 2, 44100, 32, 5.0, 1.0));
        playingInside = audio::isPlaying();
        QVERIFY(audio::addTrack(0) == -1);  // refused while exporting
        QVERIFY(!audio::removeTrack(singerA_));
        QVERIFY(dispatchUntil([&] { return watch.done(); }));
        QVERIFY(playingInside);
        QCOMPARE(watch.ends.load(), 1);

        auto* metronome = dynamic_cast<audio::MetronomeNode*>(ctx->getMetronome());
        QVERIFY(metronome->isEnabled());
        QCOMPARE(audio::isPlaying(), playing);
        const double after = audio::getPlayPosition();
        auto* source = dynamic_cast<audio::ProcessorBase*>(ctx->getNodeProcessor(singerA_));
        if (playing) {
            QVERIFY(after >= 1.5 && after < 1.5 + 1.0);  // plays on from t
        } else {
            QCOMPARE(after, before);
            QCOMPARE(source->getPosition(), int(1.5 * 44100));  // back in step with the clock
        }
        // 5 s to 6 s holds no track: any sample would be a click.
        const Decoded d = decode(path("quiet.wav"), 44100);
        QCOMPARE(d.frames(), int64_t(44100));
        QCOMPARE(d.peak(0), 0.0f);
        QCOMPARE(d.peak(1), 0.0f);
        QVERIFY(audio::addTrack(0) > 0);  // allowed again
    }

    void perTrack()
    {
        startEngine(48000);
        ExportWatch watch;
        const double start = 1.2, duration = 1.0;
        QVERIFY(runExport(watch, {singerA_, clipTrack_, singerB_},
                          {s(path("a.wav")), s(path("clip.mp3")), s(path("b.wav"))}, 2, 48000, 32, start,
                          duration));
        QCOMPARE(watch.ends.load(), 1);
        QStringList files = exportFiles();
        files.sort();
        QCOMPARE(files, (QStringList{"a.wav", "b.wav", "clip.mp3"}));
        const int64_t frames = expectedFrames(48000, start, duration);
        QCOMPARE(wavFrames(path("a.wav")), frames);
        QCOMPARE(wavFrames(path("b.wav")), frames);
        const Decoded a = decode(path("a.wav"), 48000);
        QVERIFY(std::fabs(a.mean(0, 0, 4800) - 0.25) < 1e-6);
        QCOMPARE(a.peak(1), 0.0f);
        QCOMPARE(decode(path("b.wav"), 48000).peak(0), 0.0f);  // muted: silence
        const Decoded clip = decode(path("clip.mp3"), 48000);
        QVERIFY(std::llabs(clip.frames() - frames) <= 2 * 1152);  // priming and padding, as above
        QVERIFY(clip.peak(0) < 0.02f);
        QVERIFY(std::fabs(clip.peak(1) - 0.5f) < 0.03f);
    }

    // A float clip holding NaN and infinities, on a track of its own over
    // the song: the mix and that track's file are finite everywhere, the
    // clip's bad samples are silence, and every other track still sounds.
    void nonFiniteClipLeavesTheMixAlone()
    {
        startEngine(44100);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<float> bad(size_t(2 * rate_) * 2, 0.0f);
        for (size_t i = 0; i < bad.size(); i += 5) {
            bad[i] = i % 3 == 0 ? nan : i % 3 == 1 ? inf : -inf;
        }
        const QString badFile = path("nan.wav");
        QVERIFY(vynoa::test::WriteFileBytes(badFile, vynoa::test::FloatWavBytes(bad, 2, rate_)));
        const int badTrack = audio::addTrack(1);
        QVERIFY(audio::addRawAudioPattern(badTrack, 1.0, 3.0, 1.0, 3.0, s(badFile)) > 0);

        ExportWatch watch;
        const double start = 0.7, duration = 2.0;
        QVERIFY(runExport(watch, {audio::getMasterNodeId()}, {s(path("mix.wav"))}, 2, rate_, 32, start, duration));
        QCOMPARE(watch.ends.load(), 1);
        const Decoded mix = decode(path("mix.wav"), rate_);
        QCOMPARE(mix.frames(), expectedFrames(rate_, start, duration));
        QVERIFY(std::all_of(mix.samples.begin(), mix.samples.end(), [](float v) { return std::isfinite(v); }));
        const int64_t from = int64_t((1.3 - start) * rate_), to = int64_t((1.7 - start) * rate_);
        QVERIFY(std::fabs(mix.mean(0, from, to) - 0.25) < 1e-5);
        QVERIFY(std::fabs(mix.peak(1, from, to) - 0.5) < 0.02);

        ExportWatch own;
        QVERIFY(runExport(own, {badTrack}, {s(path("bad.wav"))}, 2, rate_, 32, start, duration));
        const Decoded track = decode(path("bad.wav"), rate_);
        QVERIFY(!track.samples.empty());
        QVERIFY(std::all_of(track.samples.begin(), track.samples.end(), [](float v) { return v == 0.0f; }));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("duration 0") << "d0";
        QTest::newRow("duration < 0") << "dneg";
        QTest::newRow("already running") << "running";
        QTest::newRow("no ids") << "empty";
        QTest::newRow("more paths than ids") << "mismatch";
        QTest::newRow("unknown id") << "unknown";
        QTest::newRow("master among tracks") << "master";
        QTest::newRow("one path twice") << "twice";
        QTest::newRow("track file cannot open") << "cannotopen";
    }

    // Each refusal returns false, opens no file and leaves playback alone
    // (playback resumes at once where a file fails to open).
    void refusals()
    {
        QFETCH(QString, what);
        startEngine(44100);
        audio::seek(0.5);
        audio::startBeat();
        ExportWatch watch;
        const auto a = s(path("a.wav")), b = s(path("b.wav"));
        bool result = true;
        if (what == "d0") {
            result = audio::exportAudio({audio::getMasterNodeId()}, {a}, 2, 44100, 16, 0.0, 0.0);
        } else if (what == "dneg") {
            result = audio::exportAudio({singerA_}, {a}, 2, 44100, 16, 0.0, -1.0);
        } else if (what == "running") {
            QVERIFY(audio::exportAudio({audio::getMasterNodeId()}, {a}, 2, 44100, 16, 0.0, 3000.0));
            result = audio::exportAudio({singerA_}, {b}, 2, 44100, 16, 0.0, 1.0);
            audio::cancelExport();
        } else if (what == "empty") {
            result = audio::exportAudio({}, {}, 2, 44100, 16, 0.0, 1.0);
        } else if (what == "mismatch") {
            result = audio::exportAudio({singerA_}, {a, b}, 2, 44100, 16, 0.0, 1.0);
        } else if (what == "unknown") {
            result = audio::exportAudio({singerA_, 9999}, {a, b}, 2, 44100, 16, 0.0, 1.0);
        } else if (what == "master") {
            result = audio::exportAudio({singerA_, audio::getMasterNodeId()}, {a, b}, 2, 44100, 16, 0.0, 1.0);
        } else if (what == "twice") {
            result = audio::exportAudio({singerA_, singerB_}, {a, a}, 2, 44100, 16, 0.0, 1.0);
        } else if (what == "cannotopen") {
            result = audio::exportAudio({singerA_, singerB_}, {a, s(path("no/such/dir/b.wav"))}, 2, 44100,
                                        16, 0.0, 1.0);
        }
        QVERIFY(!result);
        QVERIFY(audio::isPlaying());
        QVERIFY(!audio::AudioContext::getInstance()->isExporting());
        dispatchFor(50);
        QCOMPARE(exportFiles(), QStringList{});
        QCOMPARE(watch.ends.load(), 0);
        QCOMPARE(watch.failures.load(), 0);
    }

    void edgeCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("WAV in capitals") << "x.WAV" << 16 << 0.0 << false;
        QTest::newRow("flac") << "x.flac" << 16 << 0.0 << false;
        QTest::newRow("no dot") << "wav" << 16 << 0.0 << false;
        QTest::newRow("wav at 20 bits") << "x.wav" << 20 << 0.0 << false;
        QTest::newRow("start -3 exports from 0") << "x.wav" << 16 << -3.0 << true;
    }

    void edgeCases()
    {
        QFETCH(QString, name);
        QFETCH(int, bits);
        QFETCH(double, start);
        QFETCH(bool, accepted);
        startEngine(44100);
        audio::seek(2.0);
        audio::startBeat();
        audio::cancelExport();  // none running: nothing happens
        QVERIFY(audio::isPlaying());
        ExportWatch watch;
        const bool ok = audio::exportAudio({audio::getMasterNodeId()}, {s(path(name))}, 2, 44100, bits, start, 1.0);
        QCOMPARE(ok, accepted);
        if (ok) {
            QVERIFY(audio::isPlaying());  // the export's own transport
            QVERIFY(dispatchUntil([&] { return watch.done(); }));
            QCOMPARE(wavFrames(path(name)), int64_t(44100));
        } else {
            dispatchFor(50);
            QCOMPARE(exportFiles(), QStringList{});
            QCOMPARE(watch.ends.load(), 0);
        }
        QVERIFY(audio::isPlaying());
        const double pos = audio::getPlayPosition();
        QVERIFY(pos >= 2.0 && pos < 3.0);
    }

    void cancelLeavesNothing()
    {
        startEngine(44100);
        const QString target = path("keep.wav");
        QVERIFY(writeEarlierFile(target));
        audio::seek(1.0);
        audio::startBeat();
        ExportWatch watch;
        QVERIFY(audio::exportAudio({audio::getMasterNodeId()}, {s(target)}, 2, 44100, 16, 0.0, 3000.0));
        audio::cancelExport();
        QVERIFY(audio::isPlaying());
        QVERIFY(audio::getPlayPosition() < 2.0);
        dispatchFor(100);
        QCOMPARE(exportFiles(), QStringList{"keep.wav"});
        QCOMPARE(readBytes(target), QByteArray("earlier file"));
        QCOMPARE(watch.ends.load(), 0);
        QCOMPARE(watch.failures.load(), 0);
        audio::cancelExport();  // again: nothing
    }

    // A file larger than the room fails while it is written; a small one
    // sits in the writer's buffer until the end, where the failure must be
    // seen too.
    void writeFailureLeavesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("room");
        QTest::newRow("large wav") << "big.wav" << 32 << 20.0 << 256 * 1024;
        QTest::newRow("small wav") << "small.wav" << 16 << 0.05 << 100;
        QTest::newRow("small mp3") << "small.mp3" << 192000 << 0.5 << 100;
        QTest::newRow("small m4a") << "small.m4a" << 192000 << 0.5 << 100;
    }

    void writeFailureLeavesNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, bits);
        QFETCH(double, seconds);
        QFETCH(int, room);
        startEngine(44100);
        const QString target = path(name);
        QVERIFY(writeEarlierFile(target));
        vynoa::test::FileSizeLimit limit(static_cast<rlim_t>(room));
        QVERIFY(limit.ok());
        ExportWatch watch;
        const bool started =
            audio::exportAudio({audio::getMasterNodeId()}, {s(target)}, 2, 44100, bits, 0.0, seconds);
        const bool ended = started && dispatchUntil([&] { return watch.done(); });
        limit.restore();
        QVERIFY(started);
        QVERIFY(ended);
        dispatchFor(50);
        QCOMPARE(watch.failures.load(), 1);
        QCOMPARE(watch.ends.load(), 0);
        QCOMPARE(watch.beforeRestore.load(), 0);
        QCOMPARE(exportFiles(), QStringList{name});
        QCOMPARE(readBytes(target), QByteArray("earlier file"));
        QVERIFY(!audio::AudioContext::getInstance()->isExporting());
    }

    // A cancel racing the end of short exports: every export ends exactly
    // once, either finished (file and end callback) or cancelled (neither).
    void endAndCancelRace()
    {
        startEngine(44100);
        auto* ctx = audio::AudioContext::getInstance();
        for (int i = 0; i < 30; ++i) {
            ExportWatch watch;
            const QString target = path(QString("race%1.wav").arg(i));
            const int endsBefore = ctx->exportEndCount();
            QVERIFY(audio::exportAudio({audio::getMasterNodeId()}, {s(target)}, 2, 44100, 16, 0.0,
                                       0.002 * (i % 6)  + 0.001));
            audio::cancelExport();
            QVERIFY(dispatchUntil([&] { return !ctx->isExporting(); }));
            dispatchFor(10);
            QCOMPARE(ctx->exportEndCount(), endsBefore + 1);
            const bool kept = QFile::exists(target);
            QCOMPARE(watch.ends.load(), kept ? 1 : 0);
            QCOMPARE(watch.failures.load(), 0);
            QVERIFY(!QFile::exists(QString::fromStdString(media::FFmpegAudioEncoder::TemporaryPath(s(target)))));
        }
    }

    // The limiter acts on the exported mix: a loud song never exceeds 0.98.
    void loudMixIsLimited()
    {
        startEngine(44100);
        audio::setTrackMute(singerB_, false);
        audio::setAISingerPanorama(singerA_, 0.0f);
        audio::setMasterVolume(2.0f);
        ExportWatch watch;
        QVERIFY(runExport(watch, {audio::getMasterNodeId()}, {s(path("loud.wav"))}, 2, 44100, 32, 0.0, 3.0));
        const Decoded d = decode(path("loud.wav"), 44100);
        QVERIFY(d.peak(0) <= 0.98f);
        QVERIFY(d.peak(1) <= 0.98f);
        QVERIFY(d.peak(0) > 0.97f);  // (0.25 + 0.5) x 2 was limited, not cut to silence
        // Before 1 s only singer A sounds: 0.5 after the master gain, untouched.
        QVERIFY(std::fabs(d.mean(0, 30000, 40000) - 0.5) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestAudioExport)
#include "test_audio_export.moc"
