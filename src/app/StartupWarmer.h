#pragma once
// Start-up work the first window will ask for, done ahead on a worker thread
// so the UI thread finds it done instead of doing it on its way to the home
// page:
//   - before the application object exists, which keeps the UI thread busy
//     loading the platform plugin meanwhile: fontconfig's configuration and
//     font caches (the first text shaped reads and parses them), and the SVG
//     library and the secret store's client library (mapped and relocated);
//   - once the application object exists: the shared MIME database (an icon
//     file without a suffix is told apart by its contents) and the icon
//     engine and image format plugins (an image without a suffix is told
//     apart by asking each of them).
// Nothing here is required: a step that fails (no plugin installed) leaves
// the work to the UI thread as before. The UI thread never waits for the
// worker while starting; Stop, called before the application object goes,
// skips the steps not begun and waits for the one under way.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vynoa {

class StartupWarmer {
public:
    // One step of the worker, in order.
    using Step = std::function<void()>;

    // The program's steps: `early` before the application object exists,
    // `late` after ApplicationReady.
    StartupWarmer();
    // Given steps (tests).
    StartupWarmer(std::vector<Step> early, std::vector<Step> late);
    ~StartupWarmer();

    StartupWarmer(const StartupWarmer&) = delete;
    StartupWarmer& operator=(const StartupWarmer&) = delete;

    // The application object exists: the late steps may run. Does not wait.
    void ApplicationReady();
    // Skips every step not begun, waits for the worker to end. Idempotent.
    void Stop();

    // Steps run so far, early ones included (tests).
    int StepsRun() const;

    // The program's steps (each safe to run off the UI thread).
    static void WarmFontconfig();
    static void WarmLibraries();
    static void WarmMimeDatabase();
    static void WarmImagePlugins();

private:
    void Run(std::vector<Step> early, std::vector<Step> late);
    // Waits for ApplicationReady or Stop; true when the late steps may run.
    bool WaitForApplication();
    bool Stopped() const;

    mutable std::mutex mutex_;
    std::condition_variable ready_changed_;
    bool application_ready_ = false;
    bool stopped_ = false;
    int steps_run_ = 0;
    std::thread worker_;
};

}  // namespace vynoa
