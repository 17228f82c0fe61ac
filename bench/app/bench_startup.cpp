// Start-up as the user feels it, each program started as a child process
// under a virtual X server (Xvfb) with the null audio device and a profile of
// its own that an untimed first start has already set up:
//   BM_ProgramHomePage      the program, exec to its home window mapped (the
//                           first window larger than the 150 x 150 busy
//                           overlay); counter first_is_home: the share of
//                           starts whose first mapped window was the home one
//   BM_AnchorFirstWindow    the anchor: a hello window linked with exactly the
//                           program's libraries, exec to its window mapped
//   BM_HelloQtFirstWindow   the same hello window with Qt Widgets alone
//   BM_HomePageAlone        the program's floor: its application object and
//                           home page with none of its other start-up steps
//                           (engine start stubbed), linked like the anchor,
//                           exec to the home window mapped
//   BM_EmptyMainProgramLibs an empty main with the program's libraries, exec
//                           to exit (loading, relocation, static initialisers)
//   BM_EmptyMainQtWidgets   an empty main with Qt Widgets alone
// Goals: program <= 1.5 x anchor; anchor <= 3 x the empty Qt Widgets main.
// The machine may be busy: every program is started 15 times (after one
// untimed start) and the ratios are printed for the medians of the wall
// times and of the processor times (user and system of the child, less
// sensitive to neighbours) as well as for Google Benchmark's means. Peak
// resident memory is reported too.
//
//     build/bench/app/bench_startup
//     build/bench/app/bench_startup --program=<exe> --anchor=<exe> --empty_program=<exe>
//         (another build's program and its two companions, e.g. to compare)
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
#include <cstring>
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

    // Waits for a top-level window larger than `min_side` on either side to
    // be mapped; false on time-out. `first_large` tells whether the first
    // window mapped was such a one.
    bool WaitForMap(int timeout_ms, int min_side, bool* first_large) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        bool first = true;
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_)) {
                    XWindowAttributes attributes{};
                    const bool known = XGetWindowAttributes(display_, event.xmap.window, &attributes) != 0;
                    const bool large = known && (attributes.width > min_side || attributes.height > min_side);
                    if (first) {
                        *first_large = large || min_side <= 0;
                        first = false;
                    }
                    if (large || min_side <= 0) {
                        return true;
                    }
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

// What a program is timed to.
enum class Until {
    kFirstWindow,  // its first top-level window mapped
    kHomeWindow,   // its first window larger than the busy overlay mapped
    kExit,         // its own end
};

// The busy overlay's side: the home window is the first one larger.
constexpr int kOverlaySide = 150;

struct StartResult {
    bool mapped = false;
    bool first_is_home = false;
    double seconds = 0.0;
    double peak_mib = 0.0;
    double cpu_seconds = 0.0;
};

// Every timed start of each benchmark, for the medians.
struct Samples {
    std::vector<double> seconds;
    std::vector<double> cpu_seconds;
    double peak_mib = 0.0;
};
std::map<std::string, Samples> g_samples;

double Median(std::vector<double> values) {
    if (values.empty()) {
        return -1.0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Starts `program` in the profile, times it to `until`, then ends it and
// reads its peak resident memory and processor time.
StartResult StartOnce(const std::string& program, Until until) {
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
    int status = 0;
    rusage usage{};
    if (until == Until::kExit) {
        result.mapped = wait4(child, &status, 0, &usage) == child && WIFEXITED(status);
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } else {
        result.mapped = g_display->WaitForMap(kMapTimeoutMs, until == Until::kHomeWindow ? kOverlaySide : 0,
                                              &result.first_is_home);
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        kill(child, SIGTERM);
        wait4(child, &status, 0, &usage);
    }
    result.peak_mib = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return result;
}

void BM_Start(benchmark::State& state, const std::string& name, const std::string& program, Until until) {
    // An untimed start sets the profile up (settings, association, works
    // database) and warms the file cache.
    if (!StartOnce(program, until).mapped) {
        state.SkipWithError(until == Until::kExit ? "the program did not end" : "no window was mapped");
        return;
    }
    Samples& samples = g_samples[name];
    double cpu_seconds = 0.0;
    int home_first = 0;
    for (auto _ : state) {
        const StartResult result = StartOnce(program, until);
        if (!result.mapped) {
            state.SkipWithError(until == Until::kExit ? "the program did not end" : "no window was mapped");
            break;
        }
        state.SetIterationTime(result.seconds);
        samples.seconds.push_back(result.seconds);
        samples.cpu_seconds.push_back(result.cpu_seconds);
        samples.peak_mib = std::max(samples.peak_mib, result.peak_mib);
        cpu_seconds += result.cpu_seconds;
        home_first += result.first_is_home ? 1 : 0;
    }
    state.counters["peak_MiB"] = samples.peak_mib;
    state.counters["cpu_ms"] = state.iterations() > 0 ? cpu_seconds * 1e3 / double(state.iterations()) : 0.0;
    if (until == Until::kHomeWindow) {
        state.counters["first_is_home"] =
            state.iterations() > 0 ? double(home_first) / double(state.iterations()) : 0.0;
    }
}

// "--name=value" taken out of the arguments; `fallback` when absent.
std::string TakeOption(int* argc, char** argv, const char* name, const char* fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            const std::string value = argv[i] + prefix.size();
            for (int j = i; j + 1 < *argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --*argc;
            return value;
        }
    }
    return fallback;
}

void PrintMedianRatio(const char* label, const std::string& ours, const std::string& anchor) {
    const auto found_ours = g_samples.find(ours);
    const auto found_anchor = g_samples.find(anchor);
    if (found_ours == g_samples.end() || found_anchor == g_samples.end()) {
        return;
    }
    const double a = Median(found_ours->second.seconds);
    const double b = Median(found_anchor->second.seconds);
    const double ca = Median(found_ours->second.cpu_seconds);
    const double cb = Median(found_anchor->second.cpu_seconds);
    if (a <= 0.0 || b <= 0.0) {
        return;
    }
    std::printf("%s, medians: wall %.1f ms vs %.1f ms, ratio %.2f; processor %.1f ms vs %.1f ms, ratio %.2f\n",
                label, a * 1e3, b * 1e3, a / b, ca * 1e3, cb * 1e3, cb > 0.0 ? ca / cb : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = TakeOption(&argc, argv, "program", VYNOA_EXECUTABLE);
    const std::string anchor = TakeOption(&argc, argv, "anchor", VYNOA_BENCH_ANCHOR);
    const std::string empty_program = TakeOption(&argc, argv, "empty_program", VYNOA_BENCH_EMPTY_PROGRAM);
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

    constexpr int kStarts = 15;
    const struct {
        const char* name;
        std::string path;
        Until until;
    } runs[] = {
        {"BM_EmptyMainQtWidgets", VYNOA_BENCH_EMPTY_QT, Until::kExit},
        {"BM_EmptyMainProgramLibs", empty_program, Until::kExit},
        {"BM_HelloQtFirstWindow", VYNOA_BENCH_HELLO_QT, Until::kFirstWindow},
        {"BM_AnchorFirstWindow", anchor, Until::kFirstWindow},
        {"BM_HomePageAlone", VYNOA_BENCH_HOME_ALONE, Until::kHomeWindow},
        {"BM_ProgramHomePage", program, Until::kHomeWindow},
    };
    for (const auto& run : runs) {
        benchmark::RegisterBenchmark(run.name, BM_Start, std::string(run.name), run.path, run.until)
            ->UseManualTime()
            ->Iterations(kStarts)
            ->Unit(benchmark::kMillisecond);
    }
    vynoa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto name = [](const char* base) { return std::string(base) + "/iterations:15/manual_time"; };
    const double ratio = reporter.PrintRatio("program home page / anchor, means (goal <= 1.5)",
                                             name("BM_ProgramHomePage"), name("BM_AnchorFirstWindow"));
    reporter.PrintRatio("anchor / empty main with Qt Widgets, means (goal <= 3)", name("BM_AnchorFirstWindow"),
                        name("BM_EmptyMainQtWidgets"));
    PrintMedianRatio("program home page / anchor (goal <= 1.5)", "BM_ProgramHomePage", "BM_AnchorFirstWindow");
    PrintMedianRatio("anchor / empty main with Qt Widgets (goal <= 3)", "BM_AnchorFirstWindow",
                     "BM_EmptyMainQtWidgets");
    PrintMedianRatio("empty main: program libraries / Qt Widgets alone", "BM_EmptyMainProgramLibs",
                     "BM_EmptyMainQtWidgets");
    PrintMedianRatio("hello window: program libraries / Qt Widgets alone", "BM_AnchorFirstWindow",
                     "BM_HelloQtFirstWindow");
    // The least the program's ratio can be while it builds and shows this home page.
    PrintMedianRatio("home page alone (floor of the program) / anchor", "BM_HomePageAlone", "BM_AnchorFirstWindow");
    PrintMedianRatio("program home page / home page alone", "BM_ProgramHomePage", "BM_HomePageAlone");
    for (const auto& run : runs) {
        const auto found = g_samples.find(run.name);
        if (found != g_samples.end()) {
            std::printf("peak resident memory %.1f MiB: %s\n", found->second.peak_mib, run.path.c_str());
        }
    }
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(g_profile, error);
    return ratio > 0.0 ? 0 : 1;
}
