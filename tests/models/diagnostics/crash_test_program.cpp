// Crashes on purpose, for the crash handler's test: installs the handler with
// a dump folder of the test's, sets a current work id, prints the dump id,
// then crashes the way it is told.
//
//   crash_test_program <way> <dump folder> <work id>
//
// Ways: null_write, abort, exception (thrown out of a slot of the event
// loop), thread_fault (a null write on a second thread), stack_overflow,
// dump_blocked (a folder where the dump file would go, so the dump cannot
// be written).
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "models/diagnostics/CrashHandler.h"

namespace {

volatile int* volatile g_null = nullptr;
volatile bool g_never = false;

// The sanitizers' own null check would report the store instead of letting
// it fault; the fault is the point.
__attribute__((no_sanitize("undefined"))) void NullWrite() {
    *g_null = 42;
}

// Large frames that the compiler can neither drop nor turn into a loop.
__attribute__((noinline)) int Recurse(int depth) {
    if (g_never) {
        return 0;
    }
    volatile char frame[4096];
    frame[depth % sizeof(frame)] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[(depth * 7) % sizeof(frame)];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_test_program <way> <dump folder> <work id>\n");
        return 2;
    }
    // No core file: the test reads the handler's report, not a core.
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);

    const QString way = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!vynoa::CrashHandler::Install(folder)) {
        std::fprintf(stderr, "install failed\n");
        return 3;
    }
    vynoa::CrashHandler::SetCurrentWorkId(QByteArray(argv[3]).toInt());
    const QString dump_id = vynoa::CrashHandler::GetDumpId();
    std::printf("dump_id %s\n", qPrintable(dump_id));
    std::fflush(stdout);

    if (way == QLatin1String("null_write")) {
        NullWrite();
    } else if (way == QLatin1String("abort")) {
        std::abort();
    } else if (way == QLatin1String("exception")) {
        QTimer::singleShot(0, &app, [] { throw std::runtime_error("thrown from a slot"); });
        return app.exec();
    } else if (way == QLatin1String("thread_fault")) {
        QThread* thread = QThread::create([] { NullWrite(); });
        thread->start();
        thread->wait();
    } else if (way == QLatin1String("stack_overflow")) {
        return Recurse(0);
    } else if (way == QLatin1String("dump_blocked")) {
        QDir(folder).mkdir(dump_id + QStringLiteral(".dmp"));
        NullWrite();
    }
    std::fprintf(stderr, "did not crash\n");
    return 4;
}
