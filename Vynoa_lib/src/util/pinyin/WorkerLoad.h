#pragma once
// One load of a process-wide table on a worker thread of its own, so that
// start-up goes on while it reads, and the barrier its readers pass: a reader
// that comes while the worker runs waits until the worker has finished, so no
// reader ever sees a part of the table.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vynoa {

class WorkerLoad {
public:
    WorkerLoad() = default;
    WorkerLoad(const WorkerLoad&) = delete;
    WorkerLoad& operator=(const WorkerLoad&) = delete;
    // A program that quits while the worker reads waits for it here, so the
    // worker never outlives what it writes to: an owner declares this object
    // after the data `load` fills.
    ~WorkerLoad();

    // Runs `load` on a new worker and returns at once; false, and nothing
    // happens, while a worker still runs. Without a thread to be had, `load`
    // runs on the calling thread (logged with `table`, the table's name).
    // `load` must not call Wait.
    bool Start(std::function<void()> load, const char* table);

    // Returns once no worker runs: at once, after one atomic load, when none
    // does. Any thread.
    void Wait() const;

private:
    void Finish();

    mutable std::mutex mutex_;
    mutable std::condition_variable ready_;
    // Raised before a worker starts, lowered under `mutex_` once its load
    // has returned.
    std::atomic<bool> loading_{false};
    std::thread worker_;
};

}  // namespace vynoa
