#pragma once
// The lock that guards what a rendering snapshot copies of one singing
// pattern: its geometry and ids, its notes and their vibratos, its curves.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vynoa {

// One per pattern, shared by std::shared_ptr with the notes (and their
// vibratos) it holds, so that every setter of those objects takes the same
// lock SingPattern::TakeRenderSnapshot holds while it copies. A note or
// vibrato outside a pattern has one of its own.
//
// Recursive, so a pattern operation that holds it may call the setters of
// its notes. A standard mutex: ThreadSanitizer follows its hand-overs in
// every case (the contended path of a QMutex runs in an uninstrumented
// library).
//
// Being the one object a pattern shares with all its notes, it also carries
// the pattern's timing revision: a number that changes whenever the note
// list or its order, a note's start, width, check status or breath lengths,
// or the pattern's geometry change (not the curves, texts, vibratos or the
// selection). What is worked out from the note timing (the automatic breath
// lengths, Work::ResetComputedSpLens) is redone only for a pattern whose
// revision moved. Each new revision is drawn from one process-wide counter,
// so no two locks ever show the same number, not even one made at the
// address of a deleted one.
class EditLock : public std::recursive_mutex {
public:
    EditLock() : timing_revision_(DrawRevision()) {}

    std::uint64_t GetTimingRevision() const { return timing_revision_.load(std::memory_order_acquire); }
    // Called by the setters that change the note timing, with the lock held.
    void TouchTiming() { timing_revision_.store(DrawRevision(), std::memory_order_release); }

private:
    static std::uint64_t DrawRevision() {
        static std::atomic<std::uint64_t> counter{0};
        return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    std::atomic<std::uint64_t> timing_revision_;
};

using EditLockPtr = std::shared_ptr<EditLock>;
using EditGuard = std::lock_guard<EditLock>;

}  // namespace vynoa
