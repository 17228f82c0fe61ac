// Time from exec to the first window mapped, for the application and for an
// anchor program that only shows an empty window (same libraries), each
// started as a child process under a virtual X server (Xvfb) with the null
// audio device and a profile of its own that an untimed first start has
// already set up. Each child is ended once its window is mapped; its peak
// resident memory and the processor time it used until then (user and
// system, less sensitive to a busy machine than the wall time) are reported
// as well.
//
//     build/bench/app/bench_startup
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMapTimeoutMs = 60000;

// A private X server for the children, and a connection that watches the
// root window for top-level windows being mapped.
class VirtualDisplay {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            return false;
        }
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) {
            return false;
        }
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
        return true;
    }

    ~VirtualDisplay() {
        if (display_) {
            XCloseDisplay(display_);
        }
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }

    const std::string& Name() const { return name_; }

    // Drops the events of earlier children.
    void Drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    // Waits for a top-level window to be mapped; false on time-out.
    bool WaitForMap(int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_)) {
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

private:
    pid_t server_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

VirtualDisplay* g_display = nullptr;
std::string g_profile;
std::map<std::string, std::vector<double>> g_peak_mib;

struct StartResult {
    bool mapped = false;
    double seconds = 0.0;
    double peak_mib = 0.0;
    double cpu_seconds = 0.0;
};

// Starts `program` in the profile, times it to its first mapped window,
// then ends it and reads its peak resident memory.
StartResult StartOnce(const std::string& program) {
    const auto replaced = [](const std::string& entry) {
        for (const char* name : {"DISPLAY=", "QT_QPA_PLATFORM=", "VYNOA_AUDIO_DEVICE=", "HOME=", "XDG_DATA_HOME=",
                                 "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "TMPDIR="}) {
            if (entry.rfind(name, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        if (!replaced(*e)) {
            env_text.push_back(*e);
        }
    }
    env_text.push_back("DISPLAY=" + g_display->Name());
    env_text.push_back("QT_QPA_PLATFORM=xcb");
    env_text.push_back("VYNOA_AUDIO_DEVICE=null");
    env_text.push_back("HOME=" + g_profile + "/home");
    env_text.push_back("XDG_DATA_HOME=" + g_profile + "/home/.local/share");
    env_text.push_back("XDG_CONFIG_HOME=" + g_profile + "/home/.config");
    env_text.push_back("XDG_CACHE_HOME=" + g_profile + "/home/.cache");
    env_text.push_back("TMPDIR=" + g_profile + "/tmp");
    std::vector<char*> envp;
    for (auto& entry : env_text) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    StartResult result;
    g_display->Drain();
    pid_t child = -1;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return result;
    }
    result.mapped = g_display->WaitForMap(kMapTimeoutMs);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    result.peak_mib = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return result;
}

void BM_FirstWindow(benchmark::State& state, const std::string& program) {
    // An untimed start sets the profile up (settings, association, works
    // database) and warms the file cache.
    if (!StartOnce(program).mapped) {
        state.SkipWithError("no window was mapped");
        return;
    }
    std::vector<double>& peaks = g_peak_mib[program];
    double cpu_seconds = 0.0;
    for (auto _ : state) {
        const StartResult result = StartOnce(program);
        if (!result.mapped) {
            state.SkipWithError("no window was mapped");
            break;
        }
        state.SetIterationTime(result.seconds);
        peaks.push_back(result.peak_mib);
        cpu_seconds += result.cpu_seconds;
    }
    double peak = 0.0;
    for (double value : peaks) {
        peak = std::max(peak, value);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_ms"] = state.iterations() > 0 ? cpu_seconds * 1e3 / double(state.iterations()) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VirtualDisplay display;
    if (!display.Start()) {
        std::fprintf(stderr, "cannot start Xvfb (install the xvfb package)\n");
        return 1;
    }
    g_display = &display;
    char profile[] = "/tmp/vynoa-bench-startup-XXXXXX";
    if (!mkdtemp(profile)) {
        return 1;
    }
    g_profile = profile;
    for (const char* sub : {"/home", "/home/.local", "/home/.local/share", "/home/.config", "/home/.cache", "/tmp"}) {
        mkdir((g_profile + sub).c_str(), 0700);
    }

    benchmark::RegisterBenchmark("BM_AnchorFirstWindow", BM_FirstWindow, std::string(VYNOA_BENCH_ANCHOR))
        ->UseManualTime()
        ->Iterations(15)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ProgramFirstWindow", BM_FirstWindow, std::string(VYNOA_EXECUTABLE))
        ->UseManualTime()
        ->Iterations(15)
        ->Unit(benchmark::kMillisecond);
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.PrintRatio("program / anchor, exec to first window mapped (goal <= 1.5)",
                                             "BM_ProgramFirstWindow/iterations:15/manual_time",
                                             "BM_AnchorFirstWindow/iterations:15/manual_time");
    for (const auto& [program, peaks] : g_peak_mib) {
        double peak = 0.0;
        for (double value : peaks) {
            peak = std::max(peak, value);
        }
        std::printf("peak resident memory %.1f MiB: %s\n", peak, program.c_str());
    }
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(g_profile, error);
    return ratio > 0.0 ? 0 : 1;
}
