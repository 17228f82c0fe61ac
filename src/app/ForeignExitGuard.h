#pragma once
// exit() called by a library while the program runs, not by the end of
// RunVynoa: Qt's X11 plugin calls exit(1) when the display's connection
// breaks (the X server going at logout). exit() would run Qt's and the
// process's static destructors while the providers', the report queue's and
// the pool's threads still use what they destroy.
//
// The guard is a thread_local object of the UI thread: exit() destroys the
// calling thread's thread_local objects before it runs any atexit handler or
// static destructor (glibc), so the guard comes first, whatever was
// registered after it. Armed and not released, it runs `on_exit` (the
// application's bounded steps: the open work's backup), then ends the
// process at once with the code `on_exit` answers (ExitDeadline::EndNow: one
// line on standard error, the engine log flushed, no destructor).
//
//     ForeignExitGuard::Arm([&app, &signals] { return app.EndOnForeignExit(signals.Received()); });
//     const int code = app.exec();
//     ...                                      // the bounded waits of the end
//     ForeignExitGuard::Release();             // from here exit() is the end's own
//
// UI thread: Arm and Release on the thread that runs the event loop.

#include <functional>

namespace vynoa {

class ForeignExitGuard {
public:
    static void Arm(std::function<int()> on_exit);
    static void Release();
    // Whether exit() now would end the process through the guard.
    static bool IsArmed();
};

}  // namespace vynoa
