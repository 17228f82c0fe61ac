#include "common/AtomicFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "media/file/FileSync.h"

namespace vynoa {
namespace {

// One write(2) call at most this much, well below what Linux takes in one.
constexpr qint64 kMaxWriteBytes = qint64(1) << 30;

QString SystemText(int system_error) {
    char buffer[256] = {};
    // The GNU strerror_r: returns the text, in `buffer` or a static string.
    const char* text = strerror_r(system_error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path) : file_(path) {}

AtomicFileWriter::~AtomicFileWriter() {
    Cancel();
}

bool AtomicFileWriter::Open() {
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly)) {
        return Fail("create", errno);
    }
    return true;
}

bool AtomicFileWriter::SetPermissions(QFileDevice::Permissions permissions) {
    if (failed_) {
        return false;
    }
    errno = 0;
    return file_.setPermissions(permissions) || Fail("set the permissions of", errno);
}

bool AtomicFileWriter::Write(const char* data, qint64 size) {
    if (failed_ || !file_.isOpen()) {
        return Fail("write", 0);
    }
    // Straight to the descriptor: nothing is held in a buffer whose later
    // flush could fail unseen.
    const int fd = file_.handle();
    while (size > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(std::min(size, kMaxWriteBytes)));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return Fail("write", done < 0 ? errno : 0);
        }
        data += done;
        size -= done;
        written_ += done;
    }
    return true;
}

bool AtomicFileWriter::SetModificationTime(const QDateTime& time) {
    if (failed_ || !file_.isOpen()) {
        return Fail("set the time of", 0);
    }
    errno = 0;
    return file_.setFileTime(time, QFileDevice::FileModificationTime) || Fail("set the time of", errno);
}

bool AtomicFileWriter::Commit() {
    if (failed_ || !file_.isOpen()) {
        return Fail("write", 0);
    }
    const int fd = file_.handle();
    // On the disk before it takes the target's name: a file system may
    // report a lack of space only now.
    if (const int error = media::FileSync::syncFile(fd)) {
        return Fail("sync", error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Fail("check", errno);
    }
    if (info.st_size != written_) {
        return Fail("check the size of", 0);
    }
    errno = 0;
    if (!file_.commit()) {
        return Fail("rename", errno);
    }
    committed_ = true;
    // The new name on the disk too. QSaveFile writes through a symbolic
    // link to its target: the folder synced is the one the file is in.
    const QString written = QFileInfo(file_.fileName()).canonicalFilePath();
    if (const int error = media::FileSync::syncFolderOf(
            QFile::encodeName(written.isEmpty() ? file_.fileName() : written).toStdString())) {
        return Fail("sync the folder of", error);
    }
    return true;
}

void AtomicFileWriter::Cancel() {
    if (file_.isOpen()) {
        // A cancelled commit removes the temporary file at once.
        file_.cancelWriting();
        file_.commit();
    }
}

bool AtomicFileWriter::Fail(const char* step, int system_error) {
    if (!failed_) {
        failed_ = true;
        failed_step_ = step;
        system_error_ = system_error;
    }
    Cancel();
    return false;
}

QString AtomicFileWriter::LogText() const {
    if (!failed_) {
        return QString();
    }
    QString text = QStringLiteral("cannot %1 %2").arg(QLatin1String(failed_step_), file_.fileName());
    if (system_error_ != 0) {
        text += QStringLiteral(": ") + SystemText(system_error_);
    }
    return text;
}

bool AtomicFileWriter::WriteWhole(const QString& path, const QByteArray& bytes, QString* reason) {
    AtomicFileWriter writer(path);
    const bool written = writer.Open() && writer.Write(bytes) && writer.Commit();
    if (!written && reason) {
        *reason = writer.Reason();
    }
    return written;
}

int AtomicFileWriter::SyncFolder(const QString& folder) {
    return media::FileSync::syncFolder(QFile::encodeName(folder).toStdString());
}

QString AtomicFileWriter::WithReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QStringLiteral("（") + reason + QStringLiteral("）");
}

QString AtomicFileWriter::ReasonText(int system_error) {
    switch (system_error) {
        case 0:
            return QString();
        case ENOSPC:
            return QStringLiteral("磁盘空间不足");
        case EDQUOT:
            return QStringLiteral("磁盘配额已用完");
        case EFBIG:
            return QStringLiteral("文件超过系统允许的大小");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有写入权限");
        case EROFS:
            return QStringLiteral("磁盘为只读");
        case EIO:
            return QStringLiteral("磁盘读写出错");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("文件夹不存在");
        case ENAMETOOLONG:
            return QStringLiteral("文件名过长");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("打开的文件过多");
        default:
            return SystemText(system_error);
    }
}

}  // namespace vynoa
