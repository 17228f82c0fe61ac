#pragma once
// Hands an immutable value from the control side to the rendering thread
// without ever making the rendering thread wait, allocate or free.
//
// The control side publishes a whole new value under `mutex_` and raises
// `changed_`. At the start of a block the rendering thread tries the mutex;
// when it gets it, the published value becomes the live one and the value it
// replaces is parked in `retired_`. The control side frees parked values at
// its next publish() or collect(), so no last reference is ever dropped on
// the rendering thread. When the mutex is busy the block plays the old value.
//
// Threads: publish()/collect()/pending() on the control side (any thread, they
// lock); acquire()/live() on the one thread that renders.

#include <atomic>
#include <memory>
#include <mutex>

namespace audio {

template <typename T>
class Handover {
public:
    Handover() = default;
    explicit Handover(std::shared_ptr<const T> initial) : live_(std::move(initial)) {}
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    void publish(std::shared_ptr<const T> next)
    {
        std::shared_ptr<const T> dropPending;
        std::shared_ptr<const T> dropRetired;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropPending = std::move(pending_);
            dropRetired = std::move(retired_);
            pending_ = std::move(next);
            changed_.store(true);
        }
        // The dropped values are freed here, outside the lock.
    }

    // Frees what the rendering thread has let go of.
    void collect()
    {
        std::shared_ptr<const T> dropRetired;
        std::lock_guard<std::mutex> lock(mutex_);
        dropRetired = std::move(retired_);
    }

    // Rendering thread: the value to play this block (null until the first
    // publish, unless one was given at construction).
    const T* acquire()
    {
        if (changed_.load()) {
            std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
            // retired_ is always empty after a publish, so parking never
            // drops a reference here.
            if (lock.owns_lock() && !retired_) {
                retired_ = std::move(live_);
                live_ = std::move(pending_);
                changed_.store(false);
            }
        }
        return live_.get();
    }

    // Rendering thread: the value taken over last, without looking for a new one.
    const T* live() const { return live_.get(); }

    // True while a published value waits for the rendering thread.
    bool changed() const { return changed_.load(); }

private:
    std::mutex mutex_;
    std::atomic<bool> changed_{false};
    std::shared_ptr<const T> pending_;  // guarded by mutex_
    std::shared_ptr<const T> retired_;  // guarded by mutex_
    std::shared_ptr<const T> live_;     // rendering thread only
};

}  // namespace audio
