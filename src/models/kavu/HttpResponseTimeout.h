#pragma once
// The time-out of a response: once the given time has run, the response
// aborts its reply if it is still running. It runs only while the response
// lets it (hold, resume: a download's clock stands still while its transfer
// waits for a connection). A child of the response, so a response deleted
// earlier takes its timer with it.

#include <QObject>
#include <QTimer>

namespace Kavu {

class HttpResponse;

class HttpResponseTimeout : public QObject {
    Q_OBJECT
public:
    // Runs at once unless `held`.
    HttpResponseTimeout(HttpResponse* parent, int milliseconds, bool held);

    // Stops the clock, keeping the time left; resume runs it on.
    void hold();
    void resume();

private:
    QTimer timer_;
    int remaining_ms_ = 0;
    bool held_ = false;
};

}  // namespace Kavu
