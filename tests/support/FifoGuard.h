#pragma once
// Calls that must not block on a FIFO, run so that a test fails instead of
// hanging when they do.

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vynoa::test {

// Runs `call` on a thread of its own and waits up to `timeout_ms` for it to
// return. A call still stuck in opening the FIFO at `fifo` is then released
// (a writer opens and closes it) so its thread can be joined. Returns whether
// the call returned in time.
inline bool ReturnsWithoutAWriter(const QString& fifo, const std::function<void()>& call, int timeout_ms = 20000) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        done = true;
    });
    const bool in_time = QTest::qWaitFor([&] { return done.load(); }, timeout_ms);
    while (!done.load()) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        QTest::qWait(100);
    }
    worker.join();
    return in_time;
}

}  // namespace vynoa::test
