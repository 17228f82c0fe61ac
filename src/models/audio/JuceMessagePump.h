#pragma once
// Runs the audio framework's message queue inside Qt's event loop.
//
// The audio engine is created on the UI thread, which thereby becomes the
// framework's message thread; its queued messages (timers, async updates,
// device change broadcasts) are dispatched here by a short QTimer, so they run
// on the UI thread between Qt's own events. UI thread only.

#include <QObject>
#include <QTimer>

namespace vynoa {

class JuceMessagePump : public QObject {
    Q_OBJECT
public:
    static JuceMessagePump* GetInstance();

    // Makes the calling thread the framework's message thread and starts
    // dispatching every `interval_ms`.
    void Start(int interval_ms = 5);
    void Stop();
    bool IsRunning() const { return timer_.isActive(); }

    // Dispatches the messages waiting now; returns how many were handled.
    int DispatchPending();

private slots:
    void SlPump();

private:
    explicit JuceMessagePump(QObject* parent = nullptr);

    QTimer timer_;
};

}  // namespace vynoa
