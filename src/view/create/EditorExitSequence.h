#pragma once
// How the editor ends the program: it tells the application that the end has
// begun (from then on the process ends within ExitDeadline's budget whatever
// hangs), stores what must survive the run, sends the exit usage event,
// pauses playback, asks rendering to release the work and, once rendering
// says "released" (or after kReleaseWaitMs without an answer), schedules the
// window's deletion and runs the program's one end (QuitSequence: the audio
// imports stopped, the account tokens' calls ended, the report queue and the
// toast closed, the providers and the audio engine released, the event loop
// left with 0). Every wait is bounded and logs what did not answer; each
// step names itself to the deadline first.
//
// It runs once: a second Start (the user closes the window again while the
// release is awaited) does nothing and returns false.
//
//     sequence_ = new EditorExitSequence(this);
//     sequence_->steps.save_geometry = [this] { SaveWindowGeometry(); };
//     ...
//     sequence_->Start();
//
// The outward steps are replaceable (`steps`), so tests can count them
// without ending the process's providers. UI thread.

#include <QDateTime>
#include <QMetaObject>
#include <QObject>

#include <functional>

class QTimer;
class QWidget;

namespace vynoa {

class SentryEvent;
class WorkRenderingResponseEvent;

class EditorExitSequence : public QObject {
    Q_OBJECT
public:
    // How long rendering may take to release the work before the program
    // ends anyway: a stuck rendering thread must not keep the user from
    // closing.
    static constexpr int kReleaseWaitMs = 5000;
    struct Steps {
        // Stores the window's geometry (the window's own step).
        std::function<void()> save_geometry;
        // Posts to the report queue (SentryCenter).
        std::function<void(const SentryEvent&)> post_event;
        // Cancels the audio imports in progress and waits for them at most
        // the given time; false when one still runs (it names itself in the
        // log): AudioImporter::CancelAndWait.
        std::function<bool(int wait_ms)> stop_audio_imports;
        // Waits at most the given time for the account token thread's calls,
        // then closes the settings to them: AccountTokenStore::FinishForExit.
        std::function<bool(int wait_ms)> finish_token_calls;
        // Shuts every provider down (ModelProvider::SnRelease).
        std::function<void()> release_providers;
        // AudioBridge::ReleaseAudioEngine.
        std::function<void()> release_audio_engine;
    };

    // The sequence is a child of `window`, which it deletes at its end.
    explicit EditorExitSequence(QWidget* window);

    // The exit usage event: seconds in use from `start` to `now`.
    static SentryEvent ExitUsageEvent(const QDateTime& start, const QDateTime& now);

    // Tests shorten the wait.
    void SetReleaseWaitMs(int msec) { release_wait_ms_ = msec; }

    // Starts the sequence; false when it has started before.
    bool Start();
    bool IsStarted() const { return started_; }

    Steps steps;

signals:
    // The program is about to leave its event loop; released is false when
    // rendering never answered.
    void SnFinishing(bool released);

private:
    void OnRenderingReply(const WorkRenderingResponseEvent& reply);
    void Finish(bool released);

    QWidget* window_;
    int release_wait_ms_ = kReleaseWaitMs;
    bool started_ = false;
    bool finished_ = false;
    QTimer* wait_timer_ = nullptr;
    QMetaObject::Connection reply_connection_;
};

}  // namespace vynoa
