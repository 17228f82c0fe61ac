/*
 * Finds and creates the folders the program stores its data in, takes paths apart as text, and
 * hashes, copies, renames, trashes and reads files. The data subfolders come from SubDir, which
 * asks GetAppDataDir, which in turn asks IsPortableMode, so one marker entry beside the executable
 * moves them together. CopyToWorkAudioDir builds on GetFileMd5, whose digest becomes the name of
 * the copy. ReadRegularFile and CheckRegularFile share OpenRegular, which decides whether a path
 * may be opened, and pass its verdict on to the caller.
 */
#include "common/FileUtils.h"

#include "common/AtomicFileWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vynoa {

bool IsPortableMode() {
    return QFileInfo::exists(QDir(FileUtils::GetAppDir()).filePath(QStringLiteral("portable")));
}

namespace FileUtils {
namespace {

// Works out the data folder anew at each call, so the result follows a change of portable mode.
// The path is returned even when the folder could not be made; a caller learns of that when it
// uses the path.
QString SubDir(const QString& name) {
    const QString path = QDir(GetAppDataDir()).filePath(name);
    MakeDirIfMissing(path);
    return path;
}

}  // namespace

QString GetAppDir() {
    return QCoreApplication::applicationDirPath();
}

QString GetAppDataDir() {
    if (IsPortableMode()) {
        return GetAppDir();
    }
    // mkpath(".") creates the folder itself together with its missing parents, since the platform
    // call returns a location without making it.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(path).mkpath(QStringLiteral("."));
    return path;
}

QString GetConfigDir() { return SubDir(QStringLiteral("Config")); }
QString GetDatabaseDir() { return SubDir(QStringLiteral("db")); }
QString GetAboutDir() { return SubDir(QStringLiteral("about")); }
QString GetAppUpdateDir() { return SubDir(QStringLiteral("app_update")); }
QString GetWorkAudioDir() { return SubDir(QStringLiteral("work_audio")); }
QString GetHeadImgDir() { return SubDir(QStringLiteral("HeadImg")); }
QString GetSentryDatabaseDir() { return SubDir(QStringLiteral("sentry_data_base")); }
QString GetTemplateProjectsDir() { return SubDir(QStringLiteral("template_projects")); }
// The name is made into a folder like the other subfolders, so passing the name of a file would
// create a folder called that.
QString GetDataFilePath(const QString& name) { return SubDir(name); }

// Does not go through SubDir, because that would place the backups beside the executable in
// portable mode.
QString GetAutoBackupDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString path = QDir(base).filePath(QStringLiteral("auto_backup"));
    MakeDirIfMissing(path);
    return path;
}

QString GetDocumentsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void MakeDirIfMissing(const QString& path) {
    // An existing entry of another kind, such as a plain file of this name, also counts as present
    // and is left alone.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(path);
    }
}

QString GetFileMd5(const QString& path, const std::function<bool()>& stopped) {
    QFile file(path);
    // The size is taken once, before the open, and bounds the loop: bytes appended while hashing
    // runs are not hashed. An empty file skips the loop and yields the digest of no data, which is
    // still 32 digits and so differs from the empty failure result.
    qint64 expected = file.size();
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    constexpr qint64 kBlock = 10240;
    char buffer[kBlock];
    while (expected > 0) {
        if (stopped && stopped()) {
            return QString();
        }
        // qMin keeps the last read within the size noted above: for 25000 bytes the reads ask for
        // 10240, 10240 and 4520.
        const qint64 got = file.read(buffer, qMin(kBlock, expected));
        if (got <= 0) {
            break;
        }
        hash.addData(QByteArrayView(buffer, got));
        expected -= got;
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool IsFileMd5Equal(const QString& path, const QString& md5) {
    // The comparison is case-sensitive and the computed digest is lower-case, so an upper-case md5
    // does not match. The exists test keeps a missing file, whose hash is empty, from equalling an
    // empty md5.
    return QFileInfo::exists(path) && GetFileMd5(path) == md5;
}

QString AppendSuffix(const QString& name, const QString& suffix) {
    if (name.isEmpty() || suffix.isEmpty()) {
        return name;
    }
    // The dot is part of the comparison: with suffix "mid", "song.MID" stays as it is, while
    // "pyramid" becomes "pyramid.mid".
    const QString dotted = QLatin1Char('.') + suffix;
    if (name.endsWith(dotted, Qt::CaseInsensitive)) {
        return name;
    }
    return name + dotted;
}

QString GetAbsoluteDir(const QString& path) {
    return QDir(path).absolutePath();
}

QString GetFileBaseName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot: "a.tar.gz" gives "a.tar", and a name whose one dot comes first, like
    // ".cfg", gives an empty text.
    return dot < 0 ? name : name.left(dot);
}

QString GetFileSuffix(const QString& path) {
    return QFileInfo(path).suffix();
}

QString GetParentDirName(const QString& path) {
    // The inner absolutePath drops the last component and fileName takes the one before it:
    // "/a/b/c.txt" gives "b". A relative path is resolved against the working folder first.
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

QString GetGrandParentDir(const QString& path) {
    // Drops two components and keeps the full path: "/a/b/c.txt" becomes "/a/b", then "/a".
    return QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
}

QString GetBaseNameFromPath(const QString& text) {
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    // Text without a slash comes back whole, extension included: "b.wav" stays "b.wav", while
    // "x/b.wav" gives "b".
    if (slash < 0 || text.endsWith(QLatin1Char('/'))) {
        return text;
    }
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: in "v1.2/song" the dot is at 2 and the
    // slash at 4, so the whole "song" is the name.
    if (dot <= slash) {
        return text.mid(slash + 1);
    }
    return text.mid(slash + 1, dot - slash - 1);
}

QString GetFileNameFromUrl(const QString& url) {
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    // With a trailing slash the whole text is returned, where GetLastPathSegment would return an
    // empty one.
    if (slash < 0 || url.endsWith(QLatin1Char('/'))) {
        return url;
    }
    return url.mid(slash + 1);
}

QString GetLastPathSegment(const QString& text) {
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

QString ToNativeSeparators(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool MoveFileToTrash(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return false;
    }
    // Qt makes the home trash folder but not the data folder above it, which
    // a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString in_trash;
    if (!QFile::moveToTrash(path, &in_trash)) {
        return false;
    }
    // When no trash folder can be made, Qt moves the file into "files" below
    // the working folder and reports success. A real trash holds it in
    // <trash>/files, <trash> being "Trash", ".Trash-<uid>" or ".Trash/<uid>":
    // anything else is put back and reported as a failure.
    const QDir files_dir = QFileInfo(in_trash).dir();
    // A copy climbs to the parent while files_dir keeps its place. For
    // "/home/u/.local/share/Trash/files/a.wav" trash_dir ends at "Trash"; for
    // ".Trash/1000/files/a.wav" it ends at "1000", and "above" climbs once more to find ".Trash".
    QDir trash_dir = files_dir;
    const bool in_files = files_dir.dirName() == QLatin1String("files") && trash_dir.cdUp();
    QDir above = trash_dir;
    const bool named_trash = trash_dir.dirName() == QLatin1String("Trash") ||
                             trash_dir.dirName().startsWith(QLatin1String(".Trash-")) ||
                             (above.cdUp() && above.dirName() == QLatin1String(".Trash"));
    if (in_files && named_trash) {
        return true;
    }
    // QFile::rename does not overwrite, so a new file that has taken the old path in the meantime
    // is kept and the moved one stays where Qt put it. The info record is removed only after the
    // file is back, and under the name the file had in the trash, which may differ from its
    // original name.
    if (QFile::rename(in_trash, path)) {
        QFile::remove(trash_dir.filePath(QStringLiteral("info/") + QFileInfo(in_trash).fileName() +
                                         QStringLiteral(".trashinfo")));
    }
    return false;
}

bool RenameFile(const QString& old_path, const QString& new_path, bool overwrite) {
    if (!QFileInfo::exists(old_path)) {
        return false;
    }
    if (!overwrite) {
        // QFile::rename can fall back to copy and delete across file systems; the overwriting
        // branch below cannot, and returns false there.
        return QFile::rename(old_path, new_path);  // fails when the target exists
    }
    // rename(2) replaces an existing target in one step.
    const QByteArray from = QFile::encodeName(old_path);
    const QByteArray to = QFile::encodeName(new_path);
    return std::rename(from.constData(), to.constData()) == 0;
}

QString CopyToWorkAudioDir(const QString& path, const std::function<bool()>& stopped, QString* reason) {
    const QFileInfo source(path);
    if (!source.isFile()) {
        return path;
    }
    // Hashing reads the source completely before the copy starts. An empty digest stands for an
    // unreadable file or a stop request, and both end here without a reason being set.
    const QString md5 = GetFileMd5(path, stopped);
    if (md5.isEmpty()) {
        return QString();
    }
    const QString name = md5 + QLatin1Char('.') + GetFileSuffix(path);
    const QString target = QDir(GetWorkAudioDir()).filePath(name);
    // A copy of another size is not this file's (an earlier copy cut short):
    // it is written again.
    if (QFileInfo(target).size() == source.size() && QFileInfo(target).isFile()) {
        return target;
    }
    QFile in(path);
    AtomicFileWriter out(target);
    // The source is opened first, so the writer is not opened when the source cannot be read.
    if (!in.open(QIODevice::ReadOnly) || !out.Open()) {
        if (reason) {
            *reason = out.Reason();
        }
        return QString();
    }
    constexpr qint64 kChunkBytes = 1 << 20;
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    bool copied = true;
    for (;;) {
        // A stop request is turned into -1, the same value as a read error. Only 0, the end of the
        // file, leaves "copied" true, so a stopped or broken read does not reach Commit.
        const qint64 got = stopped && stopped() ? -1 : in.read(chunk.data(), kChunkBytes);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        if (!out.Write(chunk.constData(), got)) {
            copied = false;
            break;
        }
    }
    if (copied && out.Commit()) {
        return target;
    }
    out.Cancel();
    if (reason) {
        *reason = out.Reason();
    }
    return QString();
}

namespace {

// Expects a mode already known not to be a regular file's; the last text is what remains after the
// named kinds.
QString KindText(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return QStringLiteral("it is a FIFO");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("it is a folder");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("it is a device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("it is a socket");
    }
    return QStringLiteral("it is not a regular file");
}

// `what` completes the phrase, as in "it cannot be looked at: ...". The system's message is in the
// locale's encoding, hence fromLocal8Bit.
QString ErrorText(const char* what, int error) {
    return QStringLiteral("it cannot be %1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

void Say(QString* why, const QString& text) {
    if (why) {
        *why = text;
    }
}

// Opens `path` for reading when it is a regular file of at most `limit`
// bytes (see ReadRegularFile); the descriptor, or -1 with the result.
int OpenRegular(const QString& path, qint64 limit, struct stat* info, ReadResult* result, QString* why) {
    *result = ReadResult::kNotOpened;
    const QByteArray name = QFile::encodeName(path);
    // A reference to the file that opens nothing: a FIFO's or a device's
    // own open is never run.
    const int reference = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (reference < 0) {
        Say(why, errno == ENOENT ? QStringLiteral("it does not exist") : ErrorText("opened", errno));
        return -1;
    }
    if (::fstat(reference, info) != 0) {
        // The text is built before the reference is closed, because close may change errno.
        Say(why, ErrorText("looked at", errno));
        ::close(reference);
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        Say(why, KindText(info->st_mode));
        ::close(reference);
        return -1;
    }
    // A file of exactly `limit` bytes is accepted.
    if (info->st_size > limit) {
        Say(why, QStringLiteral("it is larger than %1 bytes (%2)").arg(limit).arg(qint64(info->st_size)));
        *result = ReadResult::kTooLarge;
        ::close(reference);
        return -1;
    }
    // The very file looked at, opened again through its reference (the
    // permissions are checked as for any open).
    const QByteArray again = "/proc/self/fd/" + QByteArray::number(reference);
    int fd = ::open(again.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Saved at once, since the closes further down may overwrite errno before the text is made.
    int error = errno;
    if (fd < 0 && error == ENOENT) {
        // No /proc: the path again, the file compared with the one looked at.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        error = errno;
        struct stat opened {};
        // Device and inode number together identify a file, so a mismatch means the path now leads
        // to another one. A failed second open passes this test and is reported below.
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != info->st_dev || opened.st_ino != info->st_ino)) {
            ::close(fd);
            ::close(reference);
            Say(why, QStringLiteral("it was replaced while it was opened"));
            return -1;
        }
    }
    ::close(reference);
    if (fd < 0) {
        Say(why, ErrorText("opened", error));
        return -1;
    }
    *result = ReadResult::kRead;
    return fd;
}

}  // namespace

QString NotRegularReason(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return ErrorText("looked at", errno);
    }
    return S_ISREG(info.st_mode) ? QString() : KindText(info.st_mode);
}

ReadResult CheckRegularFile(const QString& path, qint64 limit, QString* why) {
    struct stat info {};
    ReadResult result = ReadResult::kNotOpened;
    const int fd = OpenRegular(path, limit, &info, &result, why);
    // kRead from OpenRegular means no more than that the open worked, which is the whole question
    // here.
    if (fd >= 0) {
        ::close(fd);
    }
    return result;
}

ReadResult ReadRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* why) {
    constexpr qint64 kChunkBytes = 1 << 20;
    data->clear();
    struct stat info {};
    ReadResult result = ReadResult::kNotOpened;
    const int fd = OpenRegular(path, limit, &info, &result, why);
    if (fd < 0) {
        return result;
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor on the later returns. When the open
    // fails it has not taken ownership, so the descriptor is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Say(why, QStringLiteral("it cannot be opened: ") + file.errorString());
        return ReadResult::kNotOpened;
    }
    // Read straight into the result, as much as the file held when opened.
    qint64 total = 0;
    // OpenRegular has checked st_size against the limit, so this allocation is bounded by it.
    data->resize(static_cast<qsizetype>(info.st_size));
    while (total < data->size()) {
        const qint64 got = file.read(data->data() + total, data->size() - total);
        if (got <= 0) {
            break;  // shrunk since (0), or an error, checked below
        }
        total += got;
    }
    // Cuts off the part that was not filled: a file of 100 bytes that shrank to 60 leaves total at
    // 60.
    data->resize(static_cast<qsizetype>(total));
    // A file that grew since it was opened: the rest in chunks, to the limit.
    while (file.error() == QFileDevice::NoError) {
        const QByteArray chunk = file.read(kChunkBytes);
        if (chunk.isEmpty()) {
            break;
        }
        data->append(chunk);
        // Tested after each chunk, so the data exceeds the limit by at most one chunk before it is
        // dropped.
        if (data->size() > limit) {
            data->clear();
            Say(why, QStringLiteral("it grew past %1 bytes while it was read").arg(limit));
            return ReadResult::kTooLarge;
        }
    }
    // Both loops also end on a read error, so the error state is what tells a complete file from a
    // broken read. Partial data is not handed out.
    if (file.error() != QFileDevice::NoError) {
        data->clear();
        Say(why, QStringLiteral("it cannot be read: ") + file.errorString());
        return ReadResult::kUnreadable;
    }
    return ReadResult::kRead;
}

}  // namespace FileUtils
}  // namespace vynoa
