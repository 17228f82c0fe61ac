#pragma once
// How the editor ends the program: it tells the application that the end has
// begun (from then on the process ends within ExitDeadline's budget whatever
// hangs), stores what must survive the run, pauses playback, asks rendering
// to release the work and, once rendering says "released" (or after
// kReleaseWaitMs without an answer), schedules the window's deletion and ends
// through the application's exit (AppLifecycle::ExitApplication: the exit
// usage event, then the program's one end, QuitSequence). The wait is
// bounded and logs when rendering did not answer; it names itself to the
// deadline first.
//
// It runs once: a second Start (the user closes the window again while the
// release is awaited) does nothing and returns false.
//
//     sequence_ = new EditorExitSequence(this);
//     sequence_->steps.save_geometry = [this] { SaveWindowGeometry(); };
//     sequence_->Start();
//
// UI thread.

#include <QMetaObject>
#include <QObject>

#include <functional>

class QTimer;
class QWidget;

namespace vynoa {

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
    };

    // The sequence is a child of `window`, which it deletes at its end.
    explicit EditorExitSequence(QWidget* window);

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
