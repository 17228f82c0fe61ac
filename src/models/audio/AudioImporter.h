#pragma once
// Reads an audio file for import on a thread of its own, so the window keeps
// answering while a long file decodes: the file must be a regular file in
// one of the audio formats the decoder allows, within the import limits
// (two hours, 3 GiB of samples; media::kImportLimits); it is decoded at the
// engine's rate as its clip will play it, copied into the work-audio folder
// and its waveform overview is built. The decoded audio travels with the
// result and is registered under the copy's path, so the clip the importer's
// caller then adds plays it without decoding the file again on the UI thread.
// What a failed or cancelled import took (its samples, a half-made copy) is
// freed before its end is reported.
//
// One import at a time. Start, Cancel and CancelAndWait on the UI thread;
// the outcome arrives there as a queued call, never inside Start.
//
// Ending: closing the work cancels the import that reads for it (its caller
// does); the program's exit sequence calls CancelAndWait, whose wait is
// bounded: an import thread that does not end in time is left to end alone,
// its result dropped (it holds nothing of this object).

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "models/module/ProcessSingleton.h"
#include "works/bean/pattern/AudioPattern.h"

namespace audio {
class ClipAudio;
}

namespace vynoa {

class AudioImporter : public QObject {
    Q_OBJECT
public:
    // How an import ended.
    enum class Outcome {
        kReady,
        kUnreadable,  // no regular file, not an allowed audio format, nothing decodes
        kTooLong,     // past the import limits, by the stream's length or by what decoded
        kTooLate,     // would end past `max_seconds`
        kCopyFailed,  // the copy into the work-audio folder could not be made
        kCancelled,
    };

    // What a ready import hands back.
    struct Clip {
        QString path;  // the file chosen
        QString copy;  // its copy in the work-audio folder, which the clip plays
        // kCopyFailed: what the system said of the failed copy, for the user
        // (AtomicFileWriter::Reason; may be empty).
        QString copy_failure;
        double seconds = 0.0;
        // The overview at AudioBridge::kWavePointsPerSecond.
        AudioPattern::WavePeaks peaks;
        // The decoded samples: held until the clip was added, so it takes
        // them instead of decoding the copy again.
        std::shared_ptr<const audio::ClipAudio> audio;
    };
    using Done = std::function<void(Outcome, Clip)>;

    // How long the exit sequence waits for the import thread.
    static constexpr int kExitWaitMs = 2000;

    static AudioImporter* GetInstance() { return ProcessSingleton<AudioImporter>::Get(); }
    // The longest clip an import takes, in seconds.
    static double MaxSeconds();
    ~AudioImporter() override;

    // Starts reading `path` for a clip that may last at most `max_seconds`
    // (where it would start, the work still has room for that long). `done`
    // runs later on this thread with the outcome, whatever it is. False
    // (and `done` is dropped) while another import runs, or when no thread
    // can be started.
    bool Start(const QString& path, double max_seconds, Done done);
    bool IsRunning() const { return static_cast<bool>(job_); }
    // The share of the file decoded so far (0 ... 1), or -1 while the length
    // is not known (or nothing runs).
    double Progress() const;
    // Stops the running import: its `done` follows with kCancelled.
    void Cancel();
    // For the exit sequence (before the engine is released): cancels the
    // running import and waits at most `timeout_ms` for its thread to end;
    // its `done` is dropped. False (with a log line naming the file) when the
    // thread did not end in time.
    bool CancelAndWait(int timeout_ms = kExitWaitMs);

    // What a test replaces.
    struct Seams {
        // Runs first on the import thread, before the file is touched (a test
        // holds an import there). Nothing by default.
        std::function<void()> on_import_thread;
    };
    Seams seams;

signals:
    // An import started or ended (its `done` has run).
    void RunningChanged(bool running);

private:
    friend class ProcessSingleton<AudioImporter>;
    struct Job;
    AudioImporter() = default;

    // The import thread's work.
    static void Run(const std::shared_ptr<Job>& job);
    // On this thread: the end of `job`, when it is still the running one.
    void Finish(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> job_;
    // Jobs given up by CancelAndWait whose thread had not ended.
    std::vector<std::weak_ptr<Job>> abandoned_;
};

}  // namespace vynoa
