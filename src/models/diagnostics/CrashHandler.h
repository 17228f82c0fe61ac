#pragma once
// The process's crash handler. Install (once, early in main) catches the
// fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, on a stack of
// their own so that a stack overflow is caught too) and uncaught C++
// exceptions (std::terminate ends in abort). On a crash it writes
// "<dump id>.dmp" in the dump folder, a text report: signal, fault address,
// thread, the call stack, the process's memory map and the version; then the
// marker (CrashMarker) with the dump id and the id of the work that was
// open; then the signal ends the process with its default action.
//
// The handler runs while the process is broken: it makes only
// async-signal-safe calls (open, write, rename, ...) on paths and texts
// prepared by Install, and touches neither the heap nor Qt. A fault inside
// the handler ends the process at once. The settings are written at the
// next start instead: TakePendingCrash turns the marker into the two
// crash_with_log settings the crash-log upload reads (the work's backup goes
// with the dump). The recovery of the work's unsaved edits does not read
// them: the unsaved work's marker outlives a crash as it outlives any unclean
// end, and its keeper (UnsavedWorkKeeper) offers those edits at the next
// start.
//
// Other threads may crash too (the handler runs on the faulting thread), but
// only the thread that called Install has the spare signal stack, so a
// stack overflow is caught on that thread only.

#include <QString>

namespace vynoa {

class ModelProvider;

class CrashHandler {
public:
    // Dumps go to the data folder's "win" subfolder, or to `dump_dir`. True
    // once the handler is in place; false when the folder cannot be made or
    // a path is too long. Only the first call of a process counts; later
    // calls return its result.
    static bool Install();
    static bool Install(const QString& dump_dir);

    // The work open now, -1 for none: the works centre sets it whenever its
    // current work changes. Lock-free, any thread.
    static void SetCurrentWorkId(int work_id);
    static int GetCurrentWorkId();

    // The id this process's dump would get (empty before Install).
    static QString GetDumpId();

    // At the next start, once the settings store exists: when the marker
    // names a dump that exists, stores its id as cl_latest_crash_dump_id and
    // the work id as cl_latest_crash_work_id (for the upload only); then
    // deletes the marker.
    // Returns the dump id stored (empty when none). Without a settings store
    // on the hub nothing is done and the marker stays.
    static QString TakePendingCrash();
    static QString TakePendingCrash(ModelProvider* hub, const QString& dump_dir);

    static QString DefaultDumpDir();
};

}  // namespace vynoa
