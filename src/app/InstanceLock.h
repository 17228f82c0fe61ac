#pragma once

#include <QString>

namespace vynoa {

// The program's locks between processes: an exclusive advisory lock (flock)
// on a file, held by an open descriptor for the rest of the process and
// released by the system when the process ends, however it ends. Taking one
// writes nothing to disk and waits for nothing: a lock left by a process
// that was killed or crashed is no lock at all, so no stale-lock recovery
// (and none of its file syncs) is needed. The file itself stays; it only
// carries the lock. The program holds two: the runtime folder's (one program
// per session, beside its hand-over socket) and the data folder's (one
// program per data folder, whatever session started it); see
// VynoaApplication.
//
// Only a regular file carries a lock: a FIFO, a folder, a device or a
// symbolic link at the path is never opened for it (nothing blocks on it)
// and answers kUnavailable with what it is. A file system that cannot lock
// (a network file system without its lock service answers ENOLCK) answers
// kUnavailable too, at once: the attempt never waits.
class InstanceLock {
public:
    enum class Result {
        kAcquired,    // this process holds the lock from now on
        kHeld,        // another process holds it
        kUnavailable  // the file cannot be opened or locked (reason in `error`)
    };

    // Opens (creating if needed) `path` and tries to lock it without waiting.
    // After kAcquired the descriptor stays open for the rest of the process;
    // asking again for a file held answers kAcquired at once. Locks on other
    // files are held besides. `error`: "it is a FIFO", "it cannot be opened:
    // Permission denied", "it cannot be locked: No locks available", ...
    static Result TryAcquire(const QString& path, QString* error = nullptr);

    // The process id the holder wrote into `path` (informational: for a log
    // line), 0 when there is none to read.
    static qint64 HolderPid(const QString& path);
};

}  // namespace vynoa
