#pragma once
// exit() called by a library while the program runs, not by the end of
// RunVynoa: Qt's X11 plugin calls exit(1) when the display's connection
// breaks (the X server going at logout), and it may break at any moment,
// the start included (the home page's first window processes events before
// the loop runs). exit() would run Qt's and the process's static
// destructors while the threads the start has begun (the providers', the
// report queue's, Qt Network's, the template unpacker's, the pool's) still
// use what they destroy.
//
// The guard is a thread_local object of the UI thread: exit() destroys the
// calling thread's thread_local objects before it runs any atexit handler or
// static destructor (glibc), so the guard comes first, whatever was
// registered after it. Armed and not released, it runs `on_exit` (the
// application's bounded steps: the open work's backup), then ends the
// process at once with the code `on_exit` answers (ExitDeadline::EndNow: one
// line on standard error, the engine log flushed, no destructor).
//
// RunVynoa arms it before anything else, before the application object
// connects to the display, with an `on_exit` that only answers 1; once the
// application exists, with the application's end; and releases it once the
// end has waited for the threads (or on a return before the loop).
//
//     ForeignExitGuard::Scope guard([] { return 1; });   // the whole start
//     VynoaApplication app(argc, argv);
//     guard.Arm([&app, &signals] { return app.EndOnForeignExit(signals.Received()); });
//     const int code = app.exec();
//     ...                                      // the bounded waits of the end
//     guard.Release();                         // from here exit() is the end's own
//
// UI thread: Arm and Release on the thread that runs the event loop.

#include <functional>
#include <utility>

namespace vynoa {

class ForeignExitGuard {
public:
    // Armed for its life (or until Release): released when it goes, on
    // every road out of its scope.
    class Scope {
    public:
        explicit Scope(std::function<int()> on_exit) { ForeignExitGuard::Arm(std::move(on_exit)); }
        ~Scope() { ForeignExitGuard::Release(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // A new `on_exit` (the guard stays armed).
        void Arm(std::function<int()> on_exit) { ForeignExitGuard::Arm(std::move(on_exit)); }
        void Release() { ForeignExitGuard::Release(); }
    };

    // Arms the guard (again, with a new `on_exit`).
    static void Arm(std::function<int()> on_exit);
    static void Release();
    // Whether exit() now would end the process through the guard.
    static bool IsArmed();
};

}  // namespace vynoa
