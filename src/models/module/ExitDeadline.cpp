#include "models/module/ExitDeadline.h"

#include <QDebug>

#include <glog/logging.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "models/log/AppLogLine.h"
#include "models/module/ScopedSeam.h"

namespace vynoa {
namespace {

struct DeadlineState {
    std::mutex mutex;
    bool armed = false;
    int code = 0;
    QString step;
    std::chrono::steady_clock::time_point armed_at;
};

// Milliseconds since the end began.
long long SinceArmed(const DeadlineState& state) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - state.armed_at)
        .count();
}

// Never destroyed: the watchdog may still read it while the process runs its
// static destructors.
DeadlineState& State() {
    static DeadlineState* const state = new DeadlineState;
    return *state;
}

}  // namespace

void ExitDeadline::Arm(int exit_code) {
    DeadlineState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.armed) {
            return;
        }
        state.armed = true;
        state.code = exit_code;
        state.armed_at = std::chrono::steady_clock::now();
    }
    // The end's steps, with their times, in the program's log file.
    LOG(INFO) << "[LOG_CAT_APP] end begun, code " << exit_code;
    const Functions functions = InstalledSeam<Functions>();
    // Detached: the process ends before it or through it; nobody joins it.
    std::thread([functions] {
        std::this_thread::sleep_for(std::chrono::milliseconds(functions.budget_ms));
        DeadlineState& overdue = State();
        int code = 0;
        QString step;
        {
            std::lock_guard<std::mutex> lock(overdue.mutex);
            code = overdue.code;
            step = overdue.step;
        }
        const QString line = APP_LOG_LINE("LOG_CAT_APP", OverdueLine(functions.budget_ms, step));
        qCritical().noquote() << line;
        if (functions.end) {
            functions.end(code, line);
        }
    }).detach();
}

bool ExitDeadline::IsArmed() {
    DeadlineState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.armed;
}

int ExitDeadline::ExitCode() {
    DeadlineState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.code;
}

void ExitDeadline::Step(const QString& what) {
    DeadlineState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.step = what;
    if (state.armed) {
        LOG(INFO) << "[LOG_CAT_APP] end, +" << SinceArmed(state) << " ms: waits for " << what.toStdString();
    }
}

QString ExitDeadline::CurrentStep() {
    DeadlineState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.step;
}

void ExitDeadline::EndNow(int exit_code, const QString& line) {
    qCritical().noquote() << line;
    const Functions functions = InstalledSeam<Functions>();
    if (functions.end) {
        functions.end(exit_code, line);
    }
}

QString ExitDeadline::OverdueLine(int budget_ms, const QString& step) {
    return QStringLiteral("the program did not end within %1 ms of its exit; still waiting for: %2; ended without "
                          "waiting any longer")
        .arg(budget_ms)
        .arg(step.isEmpty() ? QStringLiteral("(no step named)") : step);
}

void ExitDeadline::EndProcess(int code, const QString& line) {
    // The application's own log lines are switched off in the program:
    // standard error keeps this one.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    std::fflush(stdout);
    // What the engine's log holds back reaches its file (the variant that
    // takes no lock: this may run while the process tears itself down).
    google::FlushLogFilesUnsafe(google::GLOG_INFO);
    ::_exit(code);
}

}  // namespace vynoa
