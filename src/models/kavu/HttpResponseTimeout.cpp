#include "models/kavu/HttpResponseTimeout.h"

#include "models/kavu/HttpResponse.h"

namespace Kavu {

HttpResponseTimeout::HttpResponseTimeout(HttpResponse* parent, int milliseconds, bool held)
    : QObject(parent), remaining_ms_(milliseconds), held_(true) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [parent] { parent->onTimeout(); });
    if (!held) {
        resume();
    }
}

void HttpResponseTimeout::hold() {
    if (held_) {
        return;
    }
    held_ = true;
    if (timer_.isActive()) {
        remaining_ms_ = qMax(0, timer_.remainingTime());
        timer_.stop();
    } else {
        remaining_ms_ = -1;  // it has run out already
    }
}

void HttpResponseTimeout::resume() {
    if (!held_) {
        return;
    }
    held_ = false;
    if (remaining_ms_ >= 0) {
        timer_.start(remaining_ms_);
    }
}

}  // namespace Kavu
