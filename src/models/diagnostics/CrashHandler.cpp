/*
 * Writes a report when a fatal signal arrives, and lets a later run pick up the crash. Install
 * prepares paths, id and signal stack in advance, because the handler may not allocate;
 * HandleCrash then works from those globals, writes the dump, then the marker that points to it,
 * and ends the process by the same signal. OnTerminate stores its text and aborts, so uncaught
 * exceptions reach the same handler through SIGABRT. TakePendingCrash reads the marker, stores its
 * ids in the settings if the dump is there, and removes the marker.
 */
#include "models/diagnostics/CrashHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>

#include "common/FileUtils.h"
#include "models/diagnostics/CrashMarker.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {
namespace {

// This list fills both the handler's mask and the registrations, so a signal added here is caught
// and blocked alike; SignalName needs a case for it too, or the report shows "?".
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr char kVersion[] = "Vynoa 3@3.1.4";
constexpr size_t kIdSize = 37;  // a UUID and its terminating zero
// Deeper stacks are cut at this many frames; at eight bytes a pointer the array takes 1 KB of the
// signal stack.
constexpr int kMaxFrames = 128;

// Everything the handler needs, prepared by Install: it may not allocate.
struct Prepared {
    char dump_path[PATH_MAX];
    char marker_path[PATH_MAX];
    char marker_temp_path[PATH_MAX];
    char dump_id[kIdSize];
};
// Filled before the handlers are registered and left alone afterwards, so the handler reads it
// without a lock.
Prepared g_prepared;

// Stays -1 until SetCurrentWorkId is called.
std::atomic<int> g_work_id{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the crash handler reads the work id lock-free");
// Set by the first thread that crashes and never cleared, so one process writes at most one dump.
std::atomic<bool> g_handling{false};

// What std::terminate knew about the exception, written before it aborts.
char g_terminate_text[512];
// Stored with release once the text is complete; the acquire load in WriteDump therefore sees the
// whole text.
std::atomic<bool> g_has_terminate_text{false};

// Read buffer for the memory map; static, since the handler may run on the
// small signal stack.
char g_copy_buffer[4096];

std::once_flag g_install_once;
bool g_installed = false;
// The same id as in g_prepared, kept as a QString for GetDumpId; the handler uses the plain
// character copy.
QString g_dump_id;

// ---- async-signal-safe output ----

class Out {
public:
    // The descriptor is borrowed: the caller opens, syncs and closes it. A failed write clears ok_
    // and turns later writes into no-ops, so callers can write a whole report and ask Ok() once at
    // the end.
    explicit Out(int fd) : fd_(fd) {}
    bool Ok() const { return ok_; }

    void Bytes(const char* data, size_t size) {
        while (ok_ && size > 0) {
            // write may take just part of the data, so the loop goes on with the remainder; an
            // interrupted call is tried again.
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                ok_ = false;
                return;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
    }
    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    void Decimal(long long value) {
        char digits[24];
        int at = sizeof(digits);
        const bool negative = value < 0;
        // Negated as unsigned, because the magnitude of the smallest long long,
        // 9223372036854775808, does not fit the signed type.
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        // Digits are filled in from the end of the buffer: 305 stores 5, 0, then 3. The test comes
        // last so that zero still prints one digit.
        do {
            digits[--at] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            digits[--at] = '-';
        }
        Bytes(digits + at, sizeof(digits) - static_cast<size_t>(at));
    }
    void Hex(unsigned long long value) {
        // Sixteen digits for 64 bits plus the two characters of "0x".
        char digits[18];
        int at = sizeof(digits);
        do {
            digits[--at] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        digits[--at] = 'x';
        digits[--at] = '0';
        Bytes(digits + at, sizeof(digits) - static_cast<size_t>(at));
    }

private:
    int fd_;
    bool ok_ = true;
};

const char* SignalName(int signal_number) {
    switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// The map tells where each library was loaded in this run, which is needed to relate the backtrace
// addresses to code.
void CopyMemoryMap(Out& out) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.Text("(unreadable)\n");
        return;
    }
    for (;;) {
        const ssize_t got = ::read(fd, g_copy_buffer, sizeof(g_copy_buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        out.Bytes(g_copy_buffer, static_cast<size_t>(got));
    }
    ::close(fd);
}

// True only when the report was written and synced; HandleCrash writes the marker on that
// condition.
bool WriteDump(int signal_number, const siginfo_t* info) {
    const int fd = ::open(g_prepared.dump_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    Out out(fd);
    out.Text("Vynoa crash report\nversion: ");
    out.Text(kVersion);
    out.Text("\ndump id: ");
    out.Text(g_prepared.dump_id);
    out.Text("\nsignal: ");
    out.Decimal(signal_number);
    out.Text(" (");
    out.Text(SignalName(signal_number));
    out.Text(")\ncode: ");
    out.Decimal(info ? info->si_code : 0);
    out.Text("\nfault address: ");
    // kill gives code 0 and abort usually -6, while a fault raised by the kernel has a positive
    // code, such as 1 for an unmapped address.
    if (info && info->si_code <= 0) {
        // Sent (kill, raise, abort), not a fault: si_addr holds the sender.
        out.Text("none (sent by process ");
        out.Decimal(info->si_pid);
        out.Text(")");
    } else {
        out.Hex(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ULL);
    }
    out.Text("\nprocess id: ");
    out.Decimal(::getpid());
    out.Text("\nthread id: ");
    out.Decimal(::gettid());
    out.Text("\nwork id: ");
    out.Decimal(g_work_id.load(std::memory_order_acquire));
    out.Text("\n");
    if (g_has_terminate_text.load(std::memory_order_acquire)) {
        out.Text("terminate: ");
        out.Text(g_terminate_text);
        out.Text("\n");
    }
    out.Text("\nbacktrace:\n");
    if (out.Ok()) {
        void* frames[kMaxFrames];
        // The symbols go out through backtrace_symbols_fd because backtrace_symbols would allocate
        // its result. Out keeps no buffer, so the lines land in order after the heading.
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
    }
    out.Text("\nmaps:\n");
    CopyMemoryMap(out);
    out.Text("end of report\n");
    const bool ok = out.Ok() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(g_prepared.dump_path);  // no marker for a dump that is not whole
    }
    return ok;
}

// Writes the marker under a temporary name and renames it when complete, so a reader at the final
// path does not meet a half-written one.
void WriteMarker() {
    const int fd = ::open(g_prepared.marker_temp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    Out out(fd);
    out.Text("dump_id=");
    out.Text(g_prepared.dump_id);
    out.Text("\nwork_id=");
    out.Decimal(g_work_id.load(std::memory_order_acquire));
    out.Text("\n");
    const bool ok = out.Ok() && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces a marker left by an earlier crash, so the latest crash is the one
    // reported.
    if (!ok || ::rename(g_prepared.marker_temp_path, g_prepared.marker_path) != 0) {
        ::unlink(g_prepared.marker_temp_path);
    }
}

// Ends the process with the signal's default action (and its exit status
// and core dump). The signal stays blocked while the handler runs, so the
// raised one is delivered when the handler returns; a fault would also
// recur there.
void DieWith(int signal_number) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
}

void HandleCrash(int signal_number, siginfo_t* info, void*) {
    bool expected = false;
    // The exchange succeeds for one thread only; any other thread that crashes meanwhile takes the
    // waiting branch.
    if (!g_handling.compare_exchange_strong(expected, true)) {
        // Another thread is writing the dump and will end the process; wait
        // for it (at most ten seconds), then end it ourselves.
        for (int i = 0; i < 1000; ++i) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        DieWith(signal_number);
        // DieWith comes back here because the raised signal is still blocked; without this return
        // the thread would go on to write the dump a second time.
        return;
    }
    if (WriteDump(signal_number, info)) {
        WriteMarker();
    }
    DieWith(signal_number);
}

[[noreturn]] void OnTerminate() {
    const char* prefix = "called without an active exception";
    const char* what = "";
    // The pointer is null when terminate was called with no exception in flight, for example by
    // destroying a joinable std::thread. Rethrowing is how the exception's type and message are
    // reached.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            prefix = "uncaught exception: ";
            what = error.what();
        } catch (...) {
            prefix = "uncaught exception of unknown type";
        }
    }
    std::strncpy(g_terminate_text, prefix, sizeof(g_terminate_text) - 1);
    const size_t used = std::strlen(g_terminate_text);
    // strncat adds a terminating zero beyond its count, hence the 1 taken off. The prefix
    // "uncaught exception: " uses 20 characters, which leaves 491 for the message in the 512
    // bytes.
    std::strncat(g_terminate_text, what ? what : "", sizeof(g_terminate_text) - 1 - used);
    // Must come before abort, since the SIGABRT handler that reads the flag runs inside that call.
    g_has_terminate_text.store(true, std::memory_order_release);
    std::abort();
}

bool CopyPath(const QString& path, char* target) {
    const QByteArray encoded = QFile::encodeName(path);
    // The path must leave room for its terminating zero, and a zero inside it would make the
    // system calls see a shorter path.
    if (encoded.isEmpty() || encoded.size() >= PATH_MAX || encoded.contains('\0')) {
        return false;
    }
    std::memcpy(target, encoded.constData(), static_cast<size_t>(encoded.size()) + 1);
    return true;
}

void InstallHandlers() {
    // The spare stack for a stack overflow: kept for the life of the process.
    const long minimum = ::sysconf(_SC_SIGSTKSZ);
    // sysconf gives -1 when it has no value, and the stack is then 64 KB; a minimum of 8192 gives
    // 73728 bytes.
    const size_t size = static_cast<size_t>(minimum > 0 ? minimum : 0) + 64 * 1024;
    static char* const signal_stack = new char[size];
    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = signal_stack;
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &HandleCrash;
    // SA_ONSTACK moves the handler to the spare stack, as an overflowed stack has no room to run
    // it; SA_SIGINFO selects the three-argument handler that receives the fault details.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Any of the five inside the handler is fatal at once: a blocked
    // synchronous fault takes its default action.
    sigemptyset(&action.sa_mask);
    for (int signal_number : kSignals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (int signal_number : kSignals) {
        ::sigaction(signal_number, &action, nullptr);
    }
    std::set_terminate(&OnTerminate);
}

// Does all the work that may allocate or fail. On false no handler is registered, so a partly
// filled g_prepared is not used.
bool Prepare(const QString& dump_dir) {
    if (dump_dir.isEmpty() || !QDir().mkpath(dump_dir)) {
        return false;
    }
    const QDir folder(dump_dir);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!CopyPath(folder.filePath(id + QStringLiteral(".dmp")), g_prepared.dump_path) ||
        !CopyPath(folder.filePath(CrashMarker::FileName()), g_prepared.marker_path) ||
        !CopyPath(folder.filePath(CrashMarker::FileName() + QStringLiteral(".tmp")), g_prepared.marker_temp_path)) {
        return false;
    }
    const QByteArray id_bytes = id.toLatin1();
    // The id has 36 characters without braces; the extra byte copies its terminating zero and
    // fills kIdSize exactly.
    std::memcpy(g_prepared.dump_id, id_bytes.constData(), static_cast<size_t>(id_bytes.size()) + 1);
    g_dump_id = id;
    // The first backtrace loads the unwinder, which may allocate: never in
    // the handler.
    void* frames[4];
    ::backtrace(frames, 4);
    return true;
}

}  // namespace

bool CrashHandler::Install() {
    return Install(DefaultDumpDir());
}

bool CrashHandler::Install(const QString& dump_dir) {
    // Only the first call does anything: a later one, even with another folder or after a failure,
    // gets the first result back.
    std::call_once(g_install_once, [&] {
        g_installed = Prepare(dump_dir);
        if (g_installed) {
            InstallHandlers();
        } else {
            qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP",
                                                 QStringLiteral("no crash handler: cannot prepare %1").arg(dump_dir));
        }
    });
    return g_installed;
}

void CrashHandler::SetCurrentWorkId(int work_id) {
    g_work_id.store(work_id, std::memory_order_release);
}

int CrashHandler::GetCurrentWorkId() {
    return g_work_id.load(std::memory_order_acquire);
}

// The id is chosen at installation, so it is known before any crash and names the dump this run
// would write.
QString CrashHandler::GetDumpId() {
    return g_installed ? g_dump_id : QString();
}

QString CrashHandler::DefaultDumpDir() {
    return FileUtils::GetDataFilePath(QStringLiteral("win"));
}

QString CrashHandler::TakePendingCrash() {
    return TakePendingCrash(ModelProvider::GetInstance(), DefaultDumpDir());
}

QString CrashHandler::TakePendingCrash(ModelProvider* hub, const QString& dump_dir) {
    const QDir folder(dump_dir);
    const QString marker_path = folder.filePath(CrashMarker::FileName());
    // Without a hub or its local provider the marker is left in place, so a later call can still
    // take it.
    if (!hub || !hub->GetLocalProvider() || !QFileInfo::exists(marker_path)) {
        return QString();
    }
    // Through the careful reader: a FIFO put at the marker's path would
    // hold the start for ever, a device or a huge file be read without end.
    constexpr qint64 kMaxMarkerBytes = 4096;  // as CrashMarker::Parse takes
    QByteArray bytes;
    QString why;
    if (FileUtils::ReadRegularFile(marker_path, kMaxMarkerBytes, &bytes, &why) != FileUtils::ReadResult::kRead) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("crash marker \"%1\" not read: %2").arg(marker_path, why)));
    }
    CrashMarker marker;
    QString taken;
    // A marker counts only if its dump is still an existing file, so the settings are not given an
    // id with nothing behind it.
    if (CrashMarker::Parse(bytes, &marker) &&
        QFileInfo(folder.filePath(marker.dump_id + QStringLiteral(".dmp"))).isFile()) {
        hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, marker.dump_id);
        hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, marker.work_id);
        taken = marker.dump_id;
    } else {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("crash marker without its dump; removed"));
    }
    // Removed after the ids are handed to the hub, so a run that ends in between finds the marker
    // again. A marker that was unreadable or had no dump goes too, and is not met at every start.
    QFile::remove(marker_path);
    return taken;
}

}  // namespace vynoa
