/*
 * Tracks synthesis calls in flight so that one CancelAll stops them and, through a flag that stays
 * set under the same mutex, later arrivals too.
 */
#include "models/rendering/ActiveSynthesisCalls.h"

namespace vynoa {

void ActiveSynthesisCalls::Add(SynthesisCallContext* context) {
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_.insert(context);
    // The flag is tested under the lock CancelAll takes, so a context racing with it is either
    // found in the set or cancelled here.
    if (cancelled_) {
        context->Cancel();
    }
}

void ActiveSynthesisCalls::Remove(SynthesisCallContext* context) {
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_.erase(context);
}

void ActiveSynthesisCalls::CancelAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    for (SynthesisCallContext* context : contexts_) {
        context->Cancel();
    }
}

bool ActiveSynthesisCalls::IsCancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

int ActiveSynthesisCalls::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(contexts_.size());
}

}  // namespace vynoa
