#include "app/InstanceLock.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/FileUtils.h"

namespace vynoa {

namespace {

// A lock file holds a process id and a line end.
constexpr qint64 kMaxLockFileBytes = 64;

// The locks this process holds: each file's descriptor.
QHash<QString, int>& HeldLocks() {
    static QHash<QString, int> held;
    return held;
}

QString SystemError(const char* what, int code) {
    return QStringLiteral("it cannot be %1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(code)));
}

// Why `path` could not be opened for its lock.
QString OpenError(int code) {
    if (code == EISDIR) {
        return QStringLiteral("it is a folder");
    }
    if (code == ELOOP) {
        return QStringLiteral("it is a symbolic link");
    }
    return SystemError("opened", code);
}

}  // namespace

InstanceLock::Result InstanceLock::TryAcquire(const QString& path, QString* error) {
    QHash<QString, int>& held = HeldLocks();
    if (held.contains(path)) {
        return Result::kAcquired;
    }
    const QByteArray native = QFile::encodeName(path);
    // Without blocking and without following a link: a FIFO opens at once
    // (and is then refused), a link to a device is never opened.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) {
            *error = OpenError(errno);
        }
        return Result::kUnavailable;
    }
    const QString kind = FileUtils::NotRegularReason(fd);
    if (!kind.isEmpty()) {
        ::close(fd);
        if (error) {
            *error = kind;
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
            *error = SystemError("locked", code);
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
    held.insert(path, fd);
    return Result::kAcquired;
}

qint64 InstanceLock::HolderPid(const QString& path) {
    QByteArray text;
    if (FileUtils::ReadRegularFile(path, kMaxLockFileBytes, &text) != FileUtils::ReadResult::kRead) {
        return 0;
    }
    bool ok = false;
    const qint64 pid = text.trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

}  // namespace vynoa
