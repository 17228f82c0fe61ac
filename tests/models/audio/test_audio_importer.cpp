// The audio importer against the real engine (null device): a file read on
// the import thread while the test's event loop keeps turning, its copy in
// the work-audio folder, its overview, and the decoded samples the clip of
// the copy then plays without a second decode; the refusals (a header that
// claims hours, lists that name other files, a FIFO, a file too long for the
// room left) that leave no copy behind; a cancel; and the bounded wait of
// the exit sequence.
#include <QtTest>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "audio/AudioApi.h"
#include "audio/AudioContext.h"
#include "audio/RawAudioNode.h"
#include "common/FileUtils.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioImporter.h"
#include "models/audio/PlaybackTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/ProcessMemory.h"
#include "support/ThreadGate.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

using Outcome = AudioImporter::Outcome;

// Far more than any import of the test needs.
constexpr double kRoom = 3600.0;
constexpr int kToneSeconds = 3;
// What a refusal may cost in memory: far less than the 2.5 GB of samples two
// hours of stereo take. Under AddressSanitizer freed blocks stay resident in
// its quarantine (256 MiB by default) before they are used again, and reading
// a long stream's packets frees many small ones.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kRefusalBytes = (qint64(64) + 256) << 20;
#else
constexpr qint64 kRefusalBytes = qint64(64) << 20;
#endif

// What one import ended with, and how often its `done` ran.
struct Ending {
    int calls = 0;
    std::optional<Outcome> outcome;
    AudioImporter::Clip clip;
};

}  // namespace

class TestAudioImporter : public QObject {
    Q_OBJECT

    PlaybackHub hub_;
    QTemporaryDir dir_;
    QString tone_;  // 3 s, 440 Hz, mono WAV
    AudioImporter* importer_ = nullptr;

    QStringList WorkAudioFiles() const {
        return QDir(FileUtils::GetWorkAudioDir()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Starts `path` and records how it ends.
    bool Start(const QString& path, Ending* ending, double room = kRoom) {
        return importer_->Start(path, room, [ending](Outcome outcome, AudioImporter::Clip clip) {
            ++ending->calls;
            ending->outcome = outcome;
            ending->clip = std::move(clip);
        });
    }

    bool WaitForEnd(const Ending& ending) {
        return QTest::qWaitFor([&] { return ending.calls > 0; }, kPlaybackWaitMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(hub_.Start());
        QVERIFY(dir_.isValid());
        ToneSpec spec;
        spec.seconds = kToneSeconds;
        tone_ = dir_.filePath(QStringLiteral("人声.wav"));
        QString error;
        QVERIFY2(MakeToneFile(tone_, spec, {}, &error), qPrintable(error));
        QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
        importer_ = AudioImporter::GetInstance();
    }

    void init() {
        importer_->seams = {};
        QDir(FileUtils::GetWorkAudioDir()).removeRecursively();
    }

    void cleanup() {
        QVERIFY(importer_->CancelAndWait(kPlaybackWaitMs));
    }

    void cleanupTestCase() {
        AudioBridge::GetInstance()->ReleaseAudioEngine();
        QVERIFY(hub_.Release());
    }

    // Read on the import thread: the copy (same bytes) under its MD5, the
    // overview of every second, and the samples, which a clip added for the
    // copy plays as they are, without decoding the file again.
    void readsAFileForItsClip() {
        QSignalSpy running(importer_, &AudioImporter::RunningChanged);
        Ending ending;
        QVERIFY(Start(tone_, &ending));
        QVERIFY(importer_->IsRunning());
        QCOMPARE(ending.calls, 0);  // never inside Start
        QVERIFY(WaitForEnd(ending));
        QCOMPARE(ending.calls, 1);
        QCOMPARE(*ending.outcome, Outcome::kReady);
        QVERIFY(!importer_->IsRunning());
        QCOMPARE(running.size(), 2);

        const AudioImporter::Clip& clip = ending.clip;
        QCOMPARE(clip.path, tone_);
        QVERIFY(std::fabs(clip.seconds - kToneSeconds) < 1e-6);
        QCOMPARE(clip.copy, QDir(FileUtils::GetWorkAudioDir()).filePath(FileUtils::GetFileMd5(tone_) + ".wav"));
        QFile copied(clip.copy), original(tone_);
        QVERIFY(copied.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), original.readAll());
        QCOMPARE(int(clip.peaks.size()), 1);  // mono
        QCOMPARE(int(clip.peaks.front().size()), kToneSeconds * AudioBridge::kWavePointsPerSecond);
        QVERIFY(clip.audio);
        QCOMPARE(clip.audio->sampleRate(), audio::getSampleRate());

        const int track = audio::addTrack(1);
        const int64_t handle = audio::addRawAudioPattern(track, 0.0, 3.0, 0.0, 3.0, clip.copy.toStdString());
        QVERIFY(handle > 0);
        auto* node = dynamic_cast<audio::RawAudioNode*>(audio::AudioContext::getInstance()->getTrackNodes(track).front());
        QVERIFY(node);
        QCOMPARE(node->findPattern(handle)->getBuffer(), &clip.audio->buffer());
        QVERIFY(audio::removeTrack(track));
    }

    // Each refusal ends with its outcome, leaves no copy, holds no samples
    // and costs little memory; a FIFO is refused without being opened. A
    // 2 h 05 min stereo MP3 that states no length (no Info frame) is refused
    // by what its packets last, before its hours decode.
    void refusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::newRow("two hours and ten seconds") << "long" << int(Outcome::kTooLong);
        QTest::newRow("an MP3 of 2 h 05 min stating no length") << "unstated" << int(Outcome::kTooLong);
        QTest::newRow("a playlist named .wav") << "playlist" << int(Outcome::kUnreadable);
        QTest::newRow("a concat list") << "concat" << int(Outcome::kUnreadable);
        QTest::newRow("a FIFO") << "fifo" << int(Outcome::kUnreadable);
        QTest::newRow("a folder") << "folder" << int(Outcome::kUnreadable);
        QTest::newRow("longer than the room left") << "room" << int(Outcome::kTooLate);
    }

    void refusals() {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QString path = dir_.filePath(kind + QStringLiteral(".wav"));
        double room = kRoom;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir_.path()).mkpath(kind + QStringLiteral(".wav")));
        } else if (kind == QLatin1String("room")) {
            path = tone_;
            room = kToneSeconds - 1.0;
        } else if (kind == QLatin1String("unstated")) {
            path = dir_.filePath(QStringLiteral("unstated.mp3"));
            ToneSpec piece;
            piece.channels = 2;
            piece.seconds = 10.0;
            QString error;
            QVERIFY2(MakeHeaderlessMp3File(path, piece, 2 * 3600.0 + 5 * 60.0, 32, 0, &error), qPrintable(error));
        } else {
            QVERIFY(MakeRefusedAudioFile(kind, path, tone_));
        }
        QVERIFY(ResetPeakResidentSize());
        const qint64 resident = ProcessStatusBytes("VmRSS");
        Ending ending;
        QVERIFY(Start(path, &ending, room));
        const bool ended = WaitForEnd(ending);
        for (int i = 0; !ended && kind == QLatin1String("fifo") && ending.calls == 0 && i < 100; ++i) {
            // Stuck in opening the FIFO: a writer lets the thread go.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
            QTest::qWait(100);
        }
        QVERIFY(ended);
        const qint64 growth = ProcessStatusBytes("VmHWM") - resident;
        QCOMPARE(int(*ending.outcome), outcome);
        QVERIFY(!ending.clip.audio);
        QVERIFY(ending.clip.copy.isEmpty());
        QVERIFY(WorkAudioFiles().isEmpty());
        QVERIFY2(resident > 0 && growth < kRefusalBytes, qPrintable(QStringLiteral("%1 MiB").arg(growth >> 20)));
    }

    // A one-second file whose header claims hours past the limits imports
    // the second it holds, its copy made: the claim is not its length. So
    // does an MP3 that states no length, whose size at its bit rate would
    // last three hours (10.8 MB of zeros follow its frames).
    void aHeaderThatLiesImportsWhatTheFileHolds_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a WAV claiming three hours") << "wav";
        QTest::newRow("an MP3 claiming 5 h 54 min") << "mp3";
        QTest::newRow("an MP3 whose size claims three hours") << "size";
    }

    void aHeaderThatLiesImportsWhatTheFileHolds() {
        QFETCH(QString, kind);
        const QString suffix = kind == QLatin1String("wav") ? QStringLiteral("wav") : QStringLiteral("mp3");
        const QString path = dir_.filePath(QStringLiteral("lying_%1.%2").arg(kind, suffix));
        QString error;
        if (kind == QLatin1String("wav")) {
            QVERIFY(WriteFileBytes(path, LyingWavBytes(ToneSpec{}, 3 * 3600.0)));
        } else if (kind == QLatin1String("mp3")) {
            QVERIFY2(MakeLyingMp3File(path, ToneSpec{}, 5 * 3600.0 + 54 * 60.0, &error), qPrintable(error));
        } else {
            // 8 kbit/s: 1000 bytes a second.
            ToneSpec spec;
            spec.sample_rate = 22050;
            QVERIFY2(MakeHeaderlessMp3File(path, spec, spec.seconds, 8, 3 * 3600 * 1000, &error), qPrintable(error));
        }
        Ending ending;
        QVERIFY(Start(path, &ending));
        QVERIFY(WaitForEnd(ending));
        QCOMPARE(*ending.outcome, Outcome::kReady);
        // One second, and an MP3's priming and padding.
        QVERIFY2(ending.clip.seconds >= 1.0 && ending.clip.seconds < 1.1, qPrintable(QString::number(ending.clip.seconds)));
        QVERIFY(ending.clip.audio);
        QCOMPARE(WorkAudioFiles().size(), 1);
    }

    // While the import thread works, the test's event loop turns (a 10 ms
    // timer keeps firing), a second import is refused, and a cancel ends the
    // import as cancelled, with nothing copied.
    void theLoopTurnsAndACancelStops() {
        ThreadGate gate;
        importer_->seams.on_import_thread = [&gate] { gate.Wait(); };
        Ending ending;
        QVERIFY(Start(tone_, &ending));
        QVERIFY(gate.WaitUntilReached(std::chrono::milliseconds(kPlaybackWaitMs)));
        int beats = 0;
        QTimer heart;
        connect(&heart, &QTimer::timeout, [&beats] { ++beats; });
        heart.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(beats >= 5, kPlaybackWaitMs);
        QVERIFY(importer_->IsRunning());
        Ending second;
        QVERIFY(!Start(tone_, &second));
        QCOMPARE(importer_->Progress(), -1.0);

        importer_->Cancel();
        gate.Open();
        QVERIFY(WaitForEnd(ending));
        QCOMPARE(*ending.outcome, Outcome::kCancelled);
        QVERIFY(!ending.clip.audio);
        QVERIFY(WorkAudioFiles().isEmpty());
        QCOMPARE(second.calls, 0);
    }

    // The exit sequence's wait: bounded when the import thread does not
    // end (its `done` never runs, a new import may start at once), immediate
    // when nothing runs.
    void theExitWaitIsBounded() {
        auto gate = std::make_shared<ThreadGate>();
        importer_->seams.on_import_thread = [gate] { gate->Wait(); };
        Ending stuck;
        QVERIFY(Start(tone_, &stuck));
        QVERIFY(gate->WaitUntilReached(std::chrono::milliseconds(kPlaybackWaitMs)));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!importer_->CancelAndWait(200));
        QVERIFY(timer.elapsed() >= 190);
        QVERIFY(timer.elapsed() < kPlaybackWaitMs);
        QVERIFY(!importer_->IsRunning());

        importer_->seams = {};
        Ending next;
        QVERIFY(Start(tone_, &next));
        QVERIFY(WaitForEnd(next));
        QCOMPARE(*next.outcome, Outcome::kReady);

        // Nothing runs: nothing is waited for, though the given-up thread is
        // still held (a wait for it would end in failure, after the time-out).
        QSignalSpy running(importer_, &AudioImporter::RunningChanged);
        QVERIFY(importer_->CancelAndWait(kPlaybackWaitMs));
        QVERIFY(running.isEmpty());

        // Let go, the given-up thread ends (its job, which holds the gate, is
        // released) without its `done`.
        gate->Open();
        QTRY_VERIFY_WITH_TIMEOUT(gate.use_count() == 1, kPlaybackWaitMs);
        QCOMPARE(stuck.calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestAudioImporter)
#include "test_audio_importer.moc"
