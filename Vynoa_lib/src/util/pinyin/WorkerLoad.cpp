/*
 * Runs a load function on a worker thread and holds readers back until it is done. Start raises a
 * flag, the worker lowers it after the load, and Wait sleeps on the condition variable while it is
 * up.
 */
#include "util/pinyin/WorkerLoad.h"

#include <system_error>
#include <utility>

#include <glog/logging.h>

namespace vynoa {

WorkerLoad::~WorkerLoad() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool WorkerLoad::Start(std::function<void()> load, const char* table) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (loading_.load(std::memory_order_relaxed)) {
        return false;
    }
    // A finished thread stays joinable, and assigning over it would terminate the program. Joining
    // under the mutex cannot deadlock: the flag was lowered under it, so the worker needs it no
    // more.
    if (worker_.joinable()) {
        worker_.join();  // an earlier worker, finished
    }
    loading_.store(true, std::memory_order_relaxed);
    try {
        worker_ = std::thread([this, load] {
            load();
            Finish();
        });
    } catch (const std::system_error& error) {
        // No thread to be had: the load runs here instead, while readers wait
        // for the mutex.
        LOG(ERROR) << "The loader thread of the " << table << " could not start: " << error.what();
        // The mutex is still held here, so the flag is lowered directly; Finish would lock it
        // again.
        load();
        loading_.store(false, std::memory_order_release);
        ready_.notify_all();
    }
    return true;
}

void WorkerLoad::Wait() const {
    if (!loading_.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !loading_.load(std::memory_order_acquire); });
}

void WorkerLoad::Finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        loading_.store(false, std::memory_order_release);
    }
    ready_.notify_all();
}

}  // namespace vynoa
