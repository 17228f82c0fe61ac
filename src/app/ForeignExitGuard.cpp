/*
 * Keeps one guard per thread whose destructor, if still armed, runs a callback and ends the
 * process with its code. Arm, Release and IsArmed act on the calling thread's guard alone.
 */
#include "app/ForeignExitGuard.h"

#include <QString>

#include <utility>

#include "models/log/AppLogLine.h"
#include "models/module/ExitDeadline.h"

namespace vynoa {
namespace {

struct Guard {
    std::function<int()> on_exit;
    bool armed = false;

    // Runs when the thread's thread_local objects go: from exit() on the UI
    // thread, before the static destructors.
    ~Guard() {
        if (!armed) {
            return;
        }
        armed = false;
        // An armed guard with an empty callback still ends the process, with code 1.
        const int code = on_exit ? on_exit() : 1;
        ExitDeadline::EndNow(code, APP_LOG_LINE("LOG_CAT_APP",
                                                QStringLiteral("exit() called by a library (the display's "
                                                               "connection lost?): ended with %1 without running "
                                                               "the process's destructors under its threads")
                                                    .arg(code)));
    }
};

Guard& ThreadGuard() {
    // Built on a thread's first call here, so a thread that never armed has nothing to run at its
    // end.
    thread_local Guard guard;
    return guard;
}

}  // namespace

void ForeignExitGuard::Arm(std::function<int()> on_exit) {
    Guard& guard = ThreadGuard();
    guard.on_exit = std::move(on_exit);
    guard.armed = true;
}

void ForeignExitGuard::Release() {
    Guard& guard = ThreadGuard();
    guard.armed = false;
    // Dropping the callback also destroys what it captured.
    guard.on_exit = nullptr;
}

bool ForeignExitGuard::IsArmed() {
    return ThreadGuard().armed;
}

}  // namespace vynoa
