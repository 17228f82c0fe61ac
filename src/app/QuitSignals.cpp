#include "app/QuitSignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "models/log/AppLogLine.h"

namespace vynoa {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's state: plain atomics and descriptors, nothing it would
// have to allocate or lock.
int g_fds[2] = {-1, -1};  // [0] written by the handler, [1] read by the notifier
std::atomic<int> g_first{0};
std::atomic<long long> g_first_at_ms{0};
std::atomic<bool> g_taken{false};
static_assert(std::atomic<long long>::is_always_lock_free, "the quit signals' handler reads its time lock-free");

long long MonotonicMs() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void OnSignal(int signal_number) {
    const int saved_errno = errno;
    int none = 0;
    if (g_first.compare_exchange_strong(none, signal_number)) {
        g_first_at_ms.store(MonotonicMs());
        const char byte = static_cast<char>(signal_number);
        // Non-blocking: a full pair (it never is: one byte is written) drops it.
        [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    } else if (!g_taken.load() && MonotonicMs() - g_first_at_ms.load() >= QuitSignals::kTakeWithinMs) {
        // The event loop never picked up the first signal: it is hung.
        ::_exit(128 + signal_number);
    }
    errno = saved_errno;
}

// Sets `handler` for each of the signals that is not ignored (a program
// started with nohup, or in the background of a shell, keeps ignoring
// them); answers the ones it set.
std::vector<int> SetAction(void (*handler)(int), const std::vector<int>& which) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kSignals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    // Interrupted system calls of other code start again.
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    std::vector<int> set;
    for (int signal_number : which) {
        struct sigaction old;
        if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
            continue;
        }
        if (::sigaction(signal_number, &action, nullptr) == 0) {
            set.push_back(signal_number);
        }
    }
    return set;
}

}  // namespace

QuitSignals::QuitSignals(std::function<bool(int signal_number)> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {}

QuitSignals::~QuitSignals() {
    if (installed_) {
        SetAction(SIG_DFL, handled_);
        delete notifier_;
        notifier_ = nullptr;
        ::close(g_fds[0]);
        ::close(g_fds[1]);
        g_fds[0] = g_fds[1] = -1;
    }
}

bool QuitSignals::Install() {
    if (installed_) {
        return true;
    }
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0) {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("quit signals keep their default action: ") +
                                                                QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Take);
    installed_ = true;
    handled_ = SetAction(&OnSignal, std::vector<int>(std::begin(kSignals), std::end(kSignals)));
    return true;
}

int QuitSignals::Received() {
    return g_first.load();
}

void QuitSignals::Take() {
    char bytes[16];
    while (::read(g_fds[1], bytes, sizeof(bytes)) > 0) {
    }
    if (taken_) {
        return;
    }
    taken_ = true;
    g_taken.store(true);
    const int signal_number = g_first.load();
    qInfo().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("signal %1 (%2): the program ends")
                                                         .arg(signal_number)
                                                         .arg(QString::fromLatin1(::strsignal(signal_number))));
    if (on_signal_ && on_signal_(signal_number)) {
        began_ = signal_number;
    }
}

}  // namespace vynoa
