#pragma once
// Holds a worker thread at one point until the test opens the gate: a test
// of a loader that runs on a worker passes Wait as the worker's hook, checks
// what others see while the worker is held, then lets it go on.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vynoa::test {

class ThreadGate {
public:
    // Called on the worker: blocks until Open.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // True once the worker waits at the gate.
    bool WaitUntilReached(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return reached_; });
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

}  // namespace vynoa::test
