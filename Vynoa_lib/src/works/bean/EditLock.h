#pragma once
// The lock that guards what a rendering snapshot copies of one singing
// pattern: its geometry and ids, its notes and their vibratos, its curves.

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
using EditLock = std::recursive_mutex;
using EditLockPtr = std::shared_ptr<EditLock>;
using EditGuard = std::lock_guard<EditLock>;

}  // namespace vynoa
