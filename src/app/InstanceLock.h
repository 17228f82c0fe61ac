#pragma once

#include <QString>

namespace vynoa {

// The single-instance lock: an exclusive advisory lock (flock) on a file,
// held by an open descriptor for the rest of the process and released by the
// system when the process ends, however it ends. Taking it writes nothing to
// disk and waits for nothing: a lock left by a process that was killed or
// crashed is no lock at all, so no stale-lock recovery (and none of its file
// syncs) is needed. The file itself stays; it only carries the lock.
class InstanceLock {
public:
    enum class Result {
        kAcquired,    // this process holds the lock from now on
        kHeld,        // another process holds it
        kUnavailable  // the file cannot be opened or locked (reason in `error`)
    };

    // Opens (creating if needed) `path` and tries to lock it without waiting.
    // After kAcquired the descriptor stays open for the rest of the process;
    // asking again for the same file answers kAcquired at once, taking a lock
    // on another file lets the one held before go.
    static Result TryAcquire(const QString& path, QString* error = nullptr);
};

}  // namespace vynoa
