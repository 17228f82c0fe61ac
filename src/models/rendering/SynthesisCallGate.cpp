/*
 * A counting semaphore made of a mutex, a counter and a condition variable, with one static
 * instance for the whole process. Each Acquire that returns true must be matched by one Release; a
 * refused one took nothing and needs none.
 */
#include "models/rendering/SynthesisCallGate.h"

#include <algorithm>
#include <chrono>

namespace vynoa {

SynthesisCallGate& SynthesisCallGate::Instance() {
    static SynthesisCallGate gate;
    return gate;
}

bool SynthesisCallGate::Acquire(const std::function<bool()>& stopped) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (in_flight_ >= permits_) {
        if (stopped && stopped()) {
            return false;
        }
        // Only Release notifies freed_, so the 50 ms cap is what lets a waiter see `stopped` turn
        // true.
        freed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (stopped && stopped()) {
        return false;
    }
    ++in_flight_;
    max_in_flight_ = std::max(max_in_flight_, in_flight_);
    return true;
}

void SynthesisCallGate::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --in_flight_;
    }
    freed_.notify_one();
}

int SynthesisCallGate::InFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return in_flight_;
}

int SynthesisCallGate::MaxInFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return max_in_flight_;
}

void SynthesisCallGate::ResetMaxInFlight() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Restarts from the current count, not zero, because permits held now still belong to the new
    // peak.
    max_in_flight_ = in_flight_;
}

}  // namespace vynoa
