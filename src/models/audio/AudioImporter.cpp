/*
 * Decodes and copies an audio file on a detached thread and delivers the result to the thread that
 * asked for it. Start creates a Job shared between importer and thread; Run fills it in and posts
 * Finish, which hands the clip to the caller's callback. `job_` marks the current import, and a
 * Finish for a different job is ignored. The job's mutex guards the handover: Run stores its
 * result, sets `ended` and posts under it, while CancelAndWait waits on it and the destructor uses
 * it to clear `owner`.
 */
#include "models/audio/AudioImporter.h"

#include <QDebug>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "audio/AudioApi.h"
#include "common/FileUtils.h"
#include "models/audio/AudioBridge.h"
#include "models/log/AppLogLine.h"

namespace vynoa {
namespace {

constexpr const char kLogCategory[] = "LOG_CAT_CREATE";

}  // namespace

// Owned jointly by the importer and the import thread, so it outlives whichever lets go first. The
// inputs are set before the thread starts and are not changed by it.
struct AudioImporter::Job {
    QString path;
    double max_seconds = 0.0;
    Done done;  // this thread only
    std::function<void()> on_import_thread;
    media::DecodeTask task;

    // Written by the import thread before `ended`.
    Outcome outcome = Outcome::kUnreadable;
    // Finish moves it out under the mutex, so the samples change hands without being copied.
    Clip clip;

    std::mutex mutex;
    std::condition_variable ended_changed;
    bool ended = false;             // guarded by mutex
    // A raw pointer that does not keep the importer alive; the destructor nulls it so that Run
    // does not post to a destroyed object.
    AudioImporter* owner = nullptr;  // guarded by mutex; null once nobody listens

    bool Stopped() const { return task.cancelled.load(); }
};

double AudioImporter::MaxSeconds() {
    return media::kImportLimits.maxSeconds;
}

AudioImporter::~AudioImporter() {
    // Threads still running report to nobody.
    if (job_) {
        job_->task.cancelled = true;
        // The current job joins the abandoned ones so that one loop detaches them all.
        abandoned_.push_back(job_);
    }
    for (const std::weak_ptr<Job>& weak : abandoned_) {
        // A job whose thread has already released it yields null here and needs nothing.
        if (const std::shared_ptr<Job> job = weak.lock()) {
            // Run reads `owner` and posts under this same mutex. Either it posts before the
            // pointer is cleared, and QObject's destructor drops the pending call, or it finds
            // null and posts nothing.
            std::lock_guard<std::mutex> lock(job->mutex);
            job->owner = nullptr;
        }
    }
}

bool AudioImporter::Start(const QString& path, double max_seconds, Done done) {
    if (job_) {
        return false;
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    job->max_seconds = max_seconds;
    job->done = std::move(done);
    job->on_import_thread = seams.on_import_thread;
    job->owner = this;
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("audio import starts: %1").arg(path));
    try {
        // The thread holds only the job; it ends on its own when nobody waits.
        std::thread([job] { Run(job); }).detach();
    } catch (const std::system_error& error) {
        qWarning().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("no thread for the audio import: %1")
                                                               .arg(QString::fromLocal8Bit(error.what())));
        // `job_` has not been set yet, so the importer stays idle and a later Start is possible.
        return false;
    }
    // Safe to set after the thread has started: Finish, which compares against `job_`, arrives as
    // a queued call and cannot run before Start returns.
    job_ = job;
    emit RunningChanged(true);
    return true;
}

void AudioImporter::Run(const std::shared_ptr<Job>& job) {
    if (job->on_import_thread) {
        job->on_import_thread();
    }
    Clip clip;
    clip.path = job->path;
    Outcome outcome = Outcome::kReady;
    QString copy_failure;
    media::DecodeError why = media::DecodeError::kNone;
    clip.audio = audio::loadRawAudioFile(job->path.toStdString(), &job->task, &why);
    if (!clip.audio) {
        // Reasons other than too long and cancelled are reported as unreadable.
        outcome = why == media::DecodeError::kTooLong     ? Outcome::kTooLong
                  : why == media::DecodeError::kCancelled ? Outcome::kCancelled
                                                          : Outcome::kUnreadable;
    } else if (clip.audio->seconds() > job->max_seconds) {
        // The limit itself is allowed: with room for 30 s, a 30.0 s clip passes and a 30.5 s clip
        // ends here, before anything is copied.
        outcome = Outcome::kTooLate;
    } else {
        clip.seconds = clip.audio->seconds();
        // The callback lets a cancel take effect during the copy too, not just while decoding.
        clip.copy = FileUtils::CopyToWorkAudioDir(job->path, [&job] { return job->Stopped(); }, &copy_failure);
        if (!clip.copy.isEmpty()) {
            // The clip will be added for the copy: it finds these samples.
            audio::shareRawAudioFile(clip.audio, clip.copy.toStdString());
            clip.peaks = clip.audio->waveform(AudioBridge::kWavePointsPerSecond);
        }
        // Cancellation is tested first, so a copy that came back empty after a cancel is not
        // reported as a copy failure.
        outcome = job->Stopped() ? Outcome::kCancelled : clip.copy.isEmpty() ? Outcome::kCopyFailed : Outcome::kReady;
    }
    if (outcome != Outcome::kReady) {
        // The samples are freed here, on this thread.
        clip = Clip{};
        // Kept for failed imports as well, because Finish logs it and passes it on.
        clip.path = job->path;
        if (outcome == Outcome::kCopyFailed) {
            clip.copy_failure = copy_failure;
        }
    }
    // Taken after the slow work, so CancelAndWait and the destructor are not blocked by a decode.
    // It is held until the post below is done.
    std::lock_guard<std::mutex> lock(job->mutex);
    job->outcome = outcome;
    job->clip = std::move(clip);
    job->ended = true;
    job->ended_changed.notify_all();
    if (AudioImporter* owner = job->owner) {
        // The lambda keeps the job alive until the call is delivered or dropped.
        QMetaObject::invokeMethod(owner, [owner, job] { owner->Finish(job); }, Qt::QueuedConnection);
    }
}

void AudioImporter::Finish(const std::shared_ptr<Job>& job) {
    if (job != job_) {
        return;  // given up by CancelAndWait
    }
    // Cleared before the signal and the callback, so both see the importer idle and may start the
    // next import.
    job_.reset();
    Done done = std::move(job->done);
    Clip clip;
    Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        outcome = job->outcome;
        clip = std::move(job->clip);
    }
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("audio import ends (%1): %2")
                                                         .arg(static_cast<int>(outcome))
                                                         .arg(clip.path));
    emit RunningChanged(false);
    // Runs outside the mutex and after RunningChanged(false). The callback was moved out of the
    // job and is called once at most.
    if (done) {
        done(outcome, std::move(clip));
    }
}

double AudioImporter::Progress() const {
    return job_ ? double(job_->task.progress.load()) : -1.0;
}

void AudioImporter::Cancel() {
    if (job_) {
        // Sets a flag and returns at once. `job_` stays set, so Start keeps refusing until Finish
        // has run.
        job_->task.cancelled = true;
    }
}

bool AudioImporter::CancelAndWait(int timeout_ms) {
    // Empties `job_`, so a Finish that is already queued, or is posted during the wait, finds a
    // different job and returns.
    const std::shared_ptr<Job> job = std::move(job_);
    if (!job) {
        return true;
    }
    job->done = nullptr;
    job->task.cancelled = true;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        // Waits for the thread's own flag and not for Finish, which needs this blocked thread to
        // run. The predicate covers a thread that ended before the wait and spurious wakeups; a
        // negative timeout counts as 0 and just checks the flag.
        ended = job->ended_changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeout_ms)),
                                            [&job] { return job->ended; });
    }
    if (!ended) {
        qWarning().noquote() << APP_LOG_LINE(kLogCategory,
                                             QStringLiteral("the audio import of %1 did not end within %2 ms")
                                                 .arg(job->path)
                                                 .arg(timeout_ms));
        // Kept so the destructor can still clear `owner`. The reference is weak, so the job and
        // its samples are freed when the thread lets go.
        abandoned_.push_back(job);
    }
    emit RunningChanged(false);
    return ended;
}

}  // namespace vynoa
