#pragma once
// Holds Qt's global thread pool while it lives: every thread of the pool
// waits in a task of its own, so a job queued meanwhile (a works centre's
// save) runs only once the hold is released (its end). For a test of what
// happens while such a job takes long. UI thread.

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace vynoa::test {

class PoolHold {
public:
    PoolHold() : gate_(std::make_shared<QSemaphore>()), count_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < count_; ++i) {
            // The task keeps the gate: it may still wait in it when the hold
            // has gone.
            QThreadPool::globalInstance()->start([gate = gate_] { gate->acquire(); });
        }
    }
    ~PoolHold() { gate_->release(count_); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

private:
    std::shared_ptr<QSemaphore> gate_;
    int count_;
};

}  // namespace vynoa::test
