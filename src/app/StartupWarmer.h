#pragma once
// Start-up work the first window will ask for, done ahead on worker threads
// so the UI thread finds it done instead of doing it on its way to the home
// page:
//   - while the application object is being built (the UI thread loads the
//     platform plugin and talks to the display server meanwhile):
//     fontconfig's configuration and font caches, which the first text shaped
//     reads and parses. This worker runs only on a processor nothing else
//     wants (the idle scheduling class): work beside the application object
//     that competed for processors, the display server's included, made the
//     object slower by as much as it saved later. It only calls fontconfig,
//     which sets its configuration up without locks, so no thread ever waits
//     for it;
//   - once the application object exists: the engine log's file (made by its
//     first line, see EngineLog); the SVG library and the secret store's
//     client library (mapped and relocated; the secret store's first, before
//     the account tokens' read loads it on its own worker); the shared MIME
//     database (an icon file without a suffix is told apart by its contents)
//     and the icon engine and image format plugins (an image without a suffix
//     is told apart by asking each of them). The loader's lock is taken here,
//     which the UI thread also takes (loading a library, creating a thread),
//     so this worker has the ordinary share of the processors and only never
//     preempts the UI thread.
// Nothing here is required: a step that fails (no plugin installed) or has
// not run yet leaves the work to the UI thread as before. The UI thread never
// waits for a worker while starting; Stop, called before the application
// object goes, skips the steps not begun and waits for the ones under way.
#include <pthread.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vynoa {

class StartupWarmer {
public:
    // One step of a worker, in order.
    using Step = std::function<void()>;

    // The program's steps: `early` at once, `late` after ApplicationReady.
    StartupWarmer();
    // Given steps (tests).
    StartupWarmer(std::vector<Step> early, std::vector<Step> late);
    ~StartupWarmer();

    StartupWarmer(const StartupWarmer&) = delete;
    StartupWarmer& operator=(const StartupWarmer&) = delete;

    // The application object exists: the late steps begin on their own
    // worker. Does not wait. Only the first call counts; none after Stop.
    void ApplicationReady();
    // Skips every step not begun, waits for the workers to end. Idempotent.
    void Stop();

    // Steps run so far, early and late ones (tests).
    int StepsRun() const;

    // The program's steps (each safe to run off the UI thread).
    static void WarmFontconfig();
    static void WarmEngineLog();
    static void WarmLibraries();
    static void WarmMimeDatabase();
    static void WarmImagePlugins();

private:
    // A worker running `steps` under `policy` from its first instruction.
    class Worker {
    public:
        Worker(StartupWarmer* owner, int policy, std::vector<Step> steps);
        // Back in the ordinary class first: a worker of the idle class on a
        // busy machine could otherwise keep a quitting program waiting.
        void Join();

    private:
        static void* Main(void* self);

        StartupWarmer* owner_;
        std::vector<Step> steps_;
        // Held while the thread is created and given its policy.
        std::mutex start_mutex_;
        pthread_t thread_{};
        bool started_ = false;
    };

    void RunSteps(const std::vector<Step>& steps);
    bool Stopped() const;

    mutable std::mutex mutex_;
    bool stopped_ = false;
    int steps_run_ = 0;
    std::vector<Step> late_;
    // Created once each; joined by Stop.
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace vynoa
