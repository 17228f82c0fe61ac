#include "app/InstanceLock.h"

#include <QFile>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vynoa {

namespace {

// The lock this process holds: its file and the descriptor (-1: none).
struct Held {
    QString path;
    int fd = -1;
};

Held& HeldLock() {
    static Held held;
    return held;
}

QString SystemError(const char* what, int code) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(code));
}

}  // namespace

InstanceLock::Result InstanceLock::TryAcquire(const QString& path, QString* error) {
    Held& held = HeldLock();
    if (held.fd >= 0 && held.path == path) {
        return Result::kAcquired;
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) {
            *error = SystemError("open", errno);
        }
        return Result::kUnavailable;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            return Result::kHeld;
        }
        if (error) {
            *error = SystemError("flock", code);
        }
        return Result::kUnavailable;
    }
    // For whoever looks at the file: the holder's process id. Informational
    // only (the lock is the flock), so it is neither synced nor checked.
    // Written over the last holder's; the file is cut only when that was
    // longer (cutting a file's blocks costs a journal write on most file
    // systems, and an id of the same length needs none).
    const std::string pid = std::to_string(::getpid()) + "\n";
    const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    struct stat info {};
    if (written == static_cast<ssize_t>(pid.size()) && ::fstat(fd, &info) == 0 &&
        info.st_size > static_cast<off_t>(pid.size())) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(pid.size()));
    }
    // The process holds one lock: one taken on another file before is let go.
    if (held.fd >= 0) {
        ::close(held.fd);
    }
    held.path = path;
    held.fd = fd;
    return Result::kAcquired;
}

}  // namespace vynoa
