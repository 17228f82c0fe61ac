// What importing an audio file costs the UI thread: a 20-minute MP3 read by
// AudioImporter on its own thread, then added to the engine as the import's
// step adds it, against the road the import took before (the duration query,
// the copy and the engine's decode, all on the UI thread). A 5 ms timer beats
// on the UI thread throughout; `pause_ms` is the longest time between two
// beats (or between the call and the first beat) until the clip is placed:
// the longest the window did not answer. BM_IdleHeart times the heart alone,
// the pauses a busy machine makes by itself. BM_LyingHeader imports MP3s of
// one second whose header claims an hour or 5 h 54 min the same way (measure
// their peak memory one at a time:
// /usr/bin/time -v bench_audio_import --benchmark_filter=LyingHeader/3600/).
// BM_LongMp3 imports a stereo MP3 (128 kbit/s) of 125 minutes, past the
// import limits, without (0) and with (1) the Info frame that states its
// length, and one of 30 minutes without it; `refused` is 1 when it was
// refused as too long (their peak memory the same way:
// --benchmark_filter=LongMp3/125/0/).
//
//     build/bench/models/bench_audio_import
// Makes its files with the ffmpeg tool in a temporary folder, which is also
// its data folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "audio/AudioApi.h"
#include "audio/NullAudioDevice.h"
#include "common/FileUtils.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioImporter.h"

namespace {

using vynoa::AudioImporter;

QTemporaryDir* Folder() {
    static QTemporaryDir* dir = new QTemporaryDir();
    return dir;
}

// A tone of `seconds` as an MP3 (made once per length).
QString Mp3(int seconds) {
    static std::map<int, QString> made;
    auto found = made.find(seconds);
    if (found != made.end()) {
        return found->second;
    }
    const QString path = Folder()->filePath(QStringLiteral("tone_%1.mp3").arg(seconds));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("sine=f=440:d=%1").arg(seconds), "-ac", "2", "-b:a", "192k", path});
    ffmpeg.waitForFinished(-1);
    made[seconds] = ffmpeg.exitCode() == 0 ? path : QString();
    return made[seconds];
}

// A one-second MP3 whose Info header claims `seconds` (its frame count).
QString LyingMp3(int seconds) {
    const QString one = Mp3(1);
    QFile file(one);
    if (one.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    const qsizetype tag = bytes.indexOf("Info");
    if (tag < 0 || bytes.size() < tag + 12) {
        return {};
    }
    const quint32 frames = quint32(qint64(seconds) * 44100 / 1152);
    for (int i = 0; i < 4; ++i) {
        bytes[tag + 8 + i] = char((frames >> (24 - 8 * i)) & 0xFF);
    }
    const QString path = Folder()->filePath(QStringLiteral("claims_%1.mp3").arg(seconds));
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? path : QString();
}

// Runs the ffmpeg tool with `args`; whether it made its file.
bool Ffmpeg(QStringList args) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A stereo MP3 of `minutes` at 128 kbit/s: ten seconds made without an
// Info frame or a tag, repeated; with `info`, remuxed by ffmpeg, which
// writes the Info frame that states its length.
QString LongMp3(int minutes, bool info) {
    const QString piece = Folder()->filePath(QStringLiteral("piece.mp3"));
    const QString plain = Folder()->filePath(QStringLiteral("long_%1_plain.mp3").arg(minutes));
    const QString stated = Folder()->filePath(QStringLiteral("long_%1_info.mp3").arg(minutes));
    if (!QFile::exists(plain)) {
        if (!Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=10", "-ac", "2", "-b:a", "128k", "-write_xing", "0",
                     "-id3v2_version", "0", piece})) {
            return {};
        }
        QFile in(piece), out(plain);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            return {};
        }
        const QByteArray frames = in.readAll();
        for (int i = 0; i < minutes * 6; ++i) {
            if (out.write(frames) != frames.size()) {
                return {};
            }
        }
    }
    if (info && !QFile::exists(stated) && !Ffmpeg({"-i", plain, "-c:a", "copy", stated})) {
        return {};
    }
    return info ? stated : plain;
}

// Times the longest stretch without a beat of a 5 ms timer on this thread.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Beat(); });
        clock_.start();
        timer_.start(5);
    }
    // The longest stretch so far, up to now.
    double LongestMs() {
        Beat();
        return longest_ms_;
    }

private:
    void Beat() {
        longest_ms_ = std::max(longest_ms_, double(clock_.nsecsElapsed()) / 1e6);
        clock_.restart();
    }
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ms_ = 0.0;
};

// A clip placed on a track of its own, and the samples an import handed over.
struct Placed {
    int track = -1;
    std::shared_ptr<const audio::ClipAudio> audio;
};

// Adds the copy's clip to a new track of the engine, as the import's step
// does (on this thread); -1 when it did not play.
int AddClip(const QString& copy, double seconds) {
    const int track = audio::addTrack(1);
    const int64_t clip = audio::addRawAudioPattern(track, 0.0, seconds, 0.0, seconds, copy.toStdString());
    if (clip > 0 && audio::getRawAudioPatternRealDuration(track, clip) > 0.0) {
        return track;
    }
    audio::removeTrack(track);
    return -1;
}

void ClearWorkAudio() {
    QDir(vynoa::FileUtils::GetWorkAudioDir()).removeRecursively();
}

std::map<std::string, double> g_pauses;

// Imports the `range(0)`-minute file with `import_once` once per iteration,
// the heart beating until the clip is placed (taking it out again, and
// freeing its samples, is an undo's cost, not the import's); `road` names the
// longest pause in the summary.
void TimeImports(benchmark::State& state, const char* road, const std::function<Placed(const QString&)>& import_once) {
    const QString file = Mp3(int(state.range(0)) * 60);
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg did not make the file");
        return;
    }
    double pause = 0.0;
    for (auto _ : state) {
        ClearWorkAudio();
        QElapsedTimer total;
        total.start();
        Placed placed;
        {
            Heartbeat heart;
            placed = import_once(file);
            pause = std::max(pause, heart.LongestMs());
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        if (placed.track < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        audio::removeTrack(placed.track);
    }
    state.counters["pause_ms"] = pause;
    g_pauses[road] = pause;
}

// Read on the importer's thread while the loop turns, then placed.
void BM_ImportOnItsThread(benchmark::State& state) {
    TimeImports(state, "import thread", [](const QString& file) {
        QEventLoop loop;
        AudioImporter::Outcome outcome = AudioImporter::Outcome::kUnreadable;
        AudioImporter::Clip clip;
        AudioImporter::GetInstance()->Start(file, 3600.0, [&](AudioImporter::Outcome o, AudioImporter::Clip c) {
            outcome = o;
            clip = std::move(c);
            loop.quit();
        });
        loop.exec();
        if (outcome != AudioImporter::Outcome::kReady) {
            return Placed{};
        }
        return Placed{AddClip(clip.copy, clip.seconds), clip.audio};
    });
}
BENCHMARK(BM_ImportOnItsThread)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The road before: every step on the UI thread, no beat in between.
void BM_ImportOnTheUiThread(benchmark::State& state) {
    TimeImports(state, "UI thread", [](const QString& file) {
        const double seconds = audio::getAudioFileDuration(file.toStdString(), nullptr);
        const QString copy = vynoa::FileUtils::CopyToWorkAudioDir(file);
        return seconds > 0.0 && !copy.isEmpty() ? Placed{AddClip(copy, seconds), nullptr} : Placed{};
    });
}
BENCHMARK(BM_ImportOnTheUiThread)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The heart alone for five seconds: the pauses the machine makes by itself.
void BM_IdleHeart(benchmark::State& state) {
    double pause = 0.0;
    for (auto _ : state) {
        Heartbeat heart;
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        pause = std::max(pause, heart.LongestMs());
    }
    state.counters["pause_ms"] = pause;
}
BENCHMARK(BM_IdleHeart)->Unit(benchmark::kMillisecond)->Iterations(1);

// One second of audio under a header that claims `range(0)` seconds:
// `seconds` is what the import kept, `refused` whether it was refused.
void BM_LyingHeader(benchmark::State& state) {
    const QString file = LyingMp3(int(state.range(0)));
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    double seconds = 0.0;
    bool refused = false;
    for (auto _ : state) {
        ClearWorkAudio();
        QEventLoop loop;
        AudioImporter::GetInstance()->Start(file, 24 * 3600.0, [&](AudioImporter::Outcome o, AudioImporter::Clip c) {
            refused = o != AudioImporter::Outcome::kReady;
            seconds = c.seconds;
            loop.quit();
        });
        loop.exec();
    }
    state.counters["seconds"] = seconds;
    state.counters["refused"] = refused ? 1.0 : 0.0;
}
BENCHMARK(BM_LyingHeader)->Arg(1)->Arg(3600)->Arg(21240)->Unit(benchmark::kMillisecond)->Iterations(1);

// A long MP3 imported once: `refused` whether it was refused as too long.
void BM_LongMp3(benchmark::State& state) {
    const QString file = LongMp3(int(state.range(0)), state.range(1) != 0);
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    bool refused = false;
    for (auto _ : state) {
        ClearWorkAudio();
        QEventLoop loop;
        AudioImporter::GetInstance()->Start(file, 24 * 3600.0, [&](AudioImporter::Outcome o, AudioImporter::Clip) {
            refused = o == AudioImporter::Outcome::kTooLong;
            loop.quit();
        });
        loop.exec();
    }
    state.counters["refused"] = refused ? 1.0 : 0.0;
}
BENCHMARK(BM_LongMp3)->Args({125, 0})->Args({125, 1})->Args({30, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    FLAGS_minloglevel = 2;
    qputenv("XDG_DATA_HOME", Folder()->path().toUtf8());
    QCoreApplication app(argc, argv);
    audio::setNullDeviceRequested(true);
    if (!audio::create() || !audio::start()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (g_pauses.count("import thread") && g_pauses.count("UI thread")) {
        std::printf("longest UI pause importing 20 minutes: %.1f ms on the import thread vs %.1f ms on the UI thread, "
                    "ratio %.4f\n",
                    g_pauses["import thread"], g_pauses["UI thread"], g_pauses["import thread"] / g_pauses["UI thread"]);
    }
    benchmark::Shutdown();
    audio::stop();
    audio::destroy();
    return 0;
}
