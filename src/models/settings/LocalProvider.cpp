#include "models/settings/LocalProvider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "media/file/FileSync.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"
#include "models/module/ThreadHandOff.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/SettingNotSavedRelay.h"

namespace vynoa {
namespace {

// Read back to check a write; far more than the settings hold.
constexpr qint64 kMaxSettingsBytes = qint64(4) << 20;

// The name each write gives the file it makes: "<file>.write-<pid>-<n>".
// QSettings adds its own temporary copy (".XXXXXX") and lock (".lock") to it,
// and the check its second name (".check"): every name a write makes
// carries the process that made it.
constexpr char kWriterInfix[] = ".write-";
constexpr char kCheckSuffix[] = ".check";

// A second name for the file at `path` holding `bytes` (what was read back
// from it): a hard link (no room needed), or a copy of the bytes where the
// file system has no hard links.
bool MakeCheckFile(const QString& path, const QString& check_path, const QByteArray& bytes) {
    const QByteArray check_name = QFile::encodeName(check_path);
    ::unlink(check_name.constData());
    if (::link(QFile::encodeName(path).constData(), check_name.constData()) == 0) {
        return true;
    }
    const int fd = ::open(check_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ::close(fd);
    return written;
}

// Whether the file at `path`, which read back as `bytes`, holds every key
// `settings` holds. Parsed through a second name of the file: a QSettings
// object of the same name would share the cached copy of `settings` instead
// of reading the disk.
bool HoldsEveryKey(const QString& path, const QByteArray& bytes, const QSettings& settings) {
    const QString check_path = path + QLatin1String(kCheckSuffix);
    QStringList on_disk;
    const bool made = MakeCheckFile(path, check_path, bytes);
    if (made) {
        const QSettings check(check_path, QSettings::IniFormat);
        on_disk = check.allKeys();
    }
    ::unlink(QFile::encodeName(check_path).constData());
    const QStringList held = settings.allKeys();
    return made &&
           std::all_of(held.cbegin(), held.cend(), [&on_disk](const QString& key) { return on_disk.contains(key); });
}

// Whether process `pid` still runs (or may: one of another user).
bool IsRunning(qint64 pid) {
    return pid == QCoreApplication::applicationPid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether `name`, a file beside the settings file `settings_name`, is one a
// write of this store names for itself; `pid` receives the process that
// made it.
bool IsWriterFile(const QString& name, const QString& settings_name, qint64* pid) {
    // "<file>.write-<pid>-<n>", alone or with what QSettings or the check
    // add after a dot.
    const QRegularExpression writer(QStringLiteral("^%1%2(\\d+)-\\d+(\\..+)?$")
                                        .arg(QRegularExpression::escape(settings_name),
                                             QRegularExpression::escape(QLatin1String(kWriterInfix))));
    const QRegularExpressionMatch match = writer.match(name);
    if (!match.hasMatch()) {
        return false;
    }
    bool number = false;
    const qint64 made_by = match.captured(1).toLongLong(&number);
    if (pid) {
        *pid = made_by;
    }
    return number && made_by > 0;
}

// Removes the file at `path` and those named after it ("<path>.<more>"):
// what one write of this process made.
void RemoveFileAndCompanions(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList({info.fileName(), info.fileName() + QStringLiteral(".*")},
                                               QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

// Why a settings write in `folder` of about `bytes` failed, as a system
// error number, when the folder tells (QSettings keeps its own): no room,
// a read-only disk, no permission; 0 when none of these.
int LikelyWriteError(const QString& folder, qint64 bytes) {
    const QByteArray name = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(name.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY) {
            return EROFS;
        }
        // The new file is written beside the old one: room for it, its
        // temporary copy's page and a lock file.
        const qint64 free_bytes = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        if (free_bytes < bytes + 3 * qint64(disk.f_frsize) || (disk.f_files > 0 && disk.f_favail == 0)) {
            return ENOSPC;
        }
    }
    if (::access(name.constData(), W_OK) != 0) {
        return errno;
    }
    return 0;
}

// A free "<path>.corrupt-<time>" name (as the works database keeps a
// damaged file), with "-2", "-3"... when taken.
QString CorruptName(const QString& path) {
    const QString base =
        path + QStringLiteral(".corrupt-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        target = base + QStringLiteral("-%1").arg(n);
    }
    return target;
}

// A text, whole number or truth value: written to the file as its text.
bool IsPlain(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Whether the file already holds `value`: both plain, with the same text.
// Lists and other types are always written.
bool AlreadyStored(const QVariant& stored, const QVariant& value) {
    return IsPlain(stored) && IsPlain(value) && stored.toString() == value.toString();
}

// Every key of `settings` with its value, as QSettings gives them.
QMap<QString, QVariant> AllValues(const QSettings& settings) {
    QMap<QString, QVariant> values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        values.insert(key, settings.value(key));
    }
    return values;
}

// "<group>/<key>", as QSettings names a key of a group: no empty part (no
// slash at either end, none doubled; a group may be a path, as the project
// settings' are).
QString FullName(const char* group, const char* key) {
    return (QString::fromUtf8(group) + QLatin1Char('/') + QString::fromUtf8(key))
        .split(QLatin1Char('/'), Qt::SkipEmptyParts)
        .join(QLatin1Char('/'));
}

// Whether QSettings may open the settings file at `path` now: nothing is
// there, or a regular file of at most kMaxSettingsBytes that this process
// reads whole (the careful reader; QSettings would block for ever on a
// FIFO, read a device or a huge file without end, and take a file it
// cannot read, or one whose read fails, for an empty one). Else `why`
// says what is there ("it is a FIFO", "it cannot be opened: Permission
// denied", ...).
bool ReadsNow(const QString& path, QString* why) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    QByteArray bytes;
    return FileUtils::ReadRegularFile(path, kMaxSettingsBytes, &bytes, why) == FileUtils::ReadResult::kRead;
}

// Every key of `settings` with its value; false when QSettings could not
// read the file whole or found a line it cannot parse (it parses a section
// when a key of it is first asked for: all are asked here).
bool ReadWhole(const QSettings& settings, QMap<QString, QVariant>* values) {
    *values = AllValues(settings);
    return settings.status() == QSettings::NoError;
}

// A QSettings object of the settings file at `path` that is never flushed
// from an event it posts to itself: taken off every thread's event loop
// (nothing is set on it; the writes make files of their own).
std::unique_ptr<QSettings> SettingsAt(const QString& path) {
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->moveToThread(nullptr);
    return settings;
}

// The words the log lines of a run that cannot use "setting.ini" end with.
const QString& KeptInMemoryText() {
    static const QString text = QStringLiteral(
        "it is left as it is and read again at the next start; this run uses the default settings and keeps the "
        "settings changed in it in memory only");
    return text;
}

// Opens "setting.ini" at `path` for the store and reads it whole into
// `values`; null when the file is left alone this run: something there
// that cannot be read now (it may be readable at the next start: a moment's
// error must not cost the settings, among them the account), or a file
// that does not parse and cannot be moved aside. A file that reads but
// does not parse is moved aside as "<path>.corrupt-<time>" (kept, never
// deleted) and the store starts with fresh settings. Each case is logged.
std::unique_ptr<QSettings> OpenWrittenSettings(const QString& path, QMap<QString, QVariant>* values) {
    values->clear();
    QString why;
    if (!ReadsNow(path, &why)) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS", QStringLiteral("settings file \"%1\" cannot be read (%2); %3")
                                                       .arg(path, why, KeptInMemoryText())),
                  QtCriticalMsg);
        return nullptr;
    }
    std::unique_ptr<QSettings> settings = SettingsAt(path);
    if (ReadWhole(*settings, values)) {
        if (QFileInfo(path).isFile()) {
            // Kept readable by its owner only (an older version wrote it 0644).
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        return settings;
    }
    values->clear();
    if (settings->status() == QSettings::AccessError) {
        // Read by the careful reader a moment ago: unreadable again.
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("settings file \"%1\" cannot be read (it could not be read again); %2")
                                   .arg(path, KeptInMemoryText())),
                  QtCriticalMsg);
        return nullptr;
    }
    settings.reset();
    const QString kept = CorruptName(path);
    if (!QFile::rename(path, kept)) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("settings file \"%1\" does not parse and cannot be moved aside; %2")
                                   .arg(path, KeptInMemoryText())),
                  QtCriticalMsg);
        return nullptr;
    }
    WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                           QStringLiteral("settings file \"%1\" does not parse; moved aside as \"%2\". Only the "
                                          "settings are lost (works, projects and recordings are untouched); starting "
                                          "with fresh settings")
                               .arg(path, kept)),
              QtCriticalMsg);
    return SettingsAt(path);
}

// The values of "project_setting.ini" at `path`, which the program only
// reads: none when the file cannot be read now or does not parse (logged;
// the file is left as it is, for the next start).
QMap<QString, QVariant> ReadOnlySettingsValues(const QString& path) {
    QMap<QString, QVariant> values;
    QString why;
    if (!ReadsNow(path, &why)) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("project settings file \"%1\" cannot be read (%2); it is left as it is "
                                              "and read again at the next start; this run goes without it")
                                   .arg(path, why)));
        return values;
    }
    const QSettings settings(path, QSettings::IniFormat);
    if (!ReadWhole(settings, &values)) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("project settings file \"%1\" %2; it is left as it is and not used")
                                   .arg(path, settings.status() == QSettings::AccessError
                                                  ? QStringLiteral("cannot be read (it could not be read again)")
                                                  : QStringLiteral("does not parse"))));
        values.clear();
    }
    return values;
}

// The settings' writer: one thread, so that the writes of a store run one
// after the other, in the order their values came.
class WriterPool : public QThreadPool {
public:
    WriterPool() {
        setMaxThreadCount(1);
        setObjectName(QStringLiteral("settings writer"));
    }
};
Q_GLOBAL_STATIC(WriterPool, g_writer_pool)

}  // namespace

// What a caller of SetValue waits for: the outcome of the write that carries
// its value.
struct LocalProvider::Waiter {
    bool done = false;
    bool written = false;
    QString reason;
};

struct LocalProvider::State {
    // Guards everything below but `disk`; held only for the in-memory steps.
    // (The standard library's: a wait on it is seen whole by the thread
    // sanitizer, which Qt's own wait condition is not.)
    std::mutex mutex;
    // A write has ended (its waiters have their outcome).
    std::condition_variable settled;
    // The file as it was last read or written ("group/key" to value).
    QMap<QString, QVariant> values;
    // Stored, not yet taken by a write; and in the write under way. The
    // getters look here first, newest first.
    QMap<QString, QVariant> pending;
    QMap<QString, QVariant> writing;
    std::vector<std::shared_ptr<Waiter>> pending_waiters;
    std::vector<std::shared_ptr<Waiter>> writing_waiters;
    // A writer's job is queued or runs: it takes what is pending until
    // nothing is.
    bool job_queued = false;
    // The values of a run that does not write "setting.ini" have been
    // logged.
    bool kept_in_memory_logged = false;
    // Emits each failed write, on the writer's thread (connected to the
    // hub by InitSn). Made with the state, never changed.
    const std::unique_ptr<SettingNotSavedRelay> relay = std::make_unique<SettingNotSavedRelay>();
    QMap<QString, QVariant> project_values;
    QString path;
    // "setting.ini", read again by each write. The writer's alone once the
    // store is made (never flushed: nothing is set on it). Null in a run
    // that leaves the file alone (it could not be used at the start): that
    // run keeps its values in memory and writes nothing.
    std::unique_ptr<QSettings> disk;
};

namespace {

struct WriteOutcome {
    bool written = false;
    QString reason;
    QMap<QString, QVariant> values;  // the file as written, when written
};

// Writes every key of `disk`, with `batch` on top, into a file of its own
// and puts it in place (see the class comment). 0 when done; else the file
// is as it was and the result the system's error number of the step that
// failed, or -1 when QSettings' write was not whole. Called with the lock
// file held.
int WriteWholeFile(QSettings* disk, const QMap<QString, QVariant>& batch) {
    static std::atomic<int> next_write{0};
    const QString path = disk->fileName();
    const QString written = path + QLatin1String(kWriterInfix) +
                            QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++next_write);
    const QByteArray written_name = QFile::encodeName(written);
    // Readable by its owner only before anything is in it: it may hold the
    // account's phone number and, without a secret service, its encrypted
    // tokens. QSettings keeps the mode of the file it replaces.
    const int fd = ::open(written_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);

    bool whole = false;
    {
        QSettings writer(written, QSettings::IniFormat);
        writer.moveToThread(nullptr);  // flushed here, never from an event
        const QStringList keys = disk->allKeys();
        for (const QString& key : keys) {
            writer.setValue(key, disk->value(key));
        }
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            writer.setValue(it.key(), it.value());
        }
        writer.sync();
        // QSettings writes through a QSaveFile, whose commit in Qt 6.4 does
        // not see a failed last flush: on a full disk the file could be a
        // part of itself with status() still NoError. Such a part stops
        // anywhere, at a page's end too, where a line may end. The file is
        // whole when it ends with a line end (every line QSettings writes
        // ends with one) and holds every key (no line after the cut is
        // missing).
        QByteArray bytes;
        const bool read =
            FileUtils::ReadRegularFile(written, kMaxSettingsBytes, &bytes) == FileUtils::ReadResult::kRead;
        whole = writer.status() == QSettings::NoError && read && bytes.endsWith('\n') &&
                HoldsEveryKey(written, bytes, writer);
    }
    int error = whole ? 0 : -1;
    if (whole) {
        // The file is read again only when its size or time (to the
        // millisecond) changed: a new file of the same size written within
        // the same millisecond gets a later time.
        struct stat before {};
        struct stat after {};
        if (::stat(QFile::encodeName(path).constData(), &before) == 0 &&
            ::stat(written_name.constData(), &after) == 0 && before.st_size == after.st_size &&
            before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
            before.st_mtim.tv_nsec / 1000000 == after.st_mtim.tv_nsec / 1000000) {
            timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            times[1].tv_nsec = (times[1].tv_nsec / 1000000 + 1) * 1000000;
            if (times[1].tv_nsec >= 1000000000) {
                times[1].tv_sec += 1;
                times[1].tv_nsec -= 1000000000;
            }
            ::utimensat(AT_FDCWD, written_name.constData(), times, 0);
        }
        // On the disk before it takes the name, the folder synced after.
        error = media::FileSync::replace(written_name.toStdString(), QFile::encodeName(path).toStdString());
    }
    // Whatever of this write is left (all of it after a failure).
    RemoveFileAndCompanions(written);
    return error;
}

// One write of `batch` into the file of `disk` (the writer's thread).
WriteOutcome WriteBatch(QSettings* disk, const QMap<QString, QVariant>& batch) {
    WriteOutcome outcome;
    const QString path = disk->fileName();
    // A file that cannot be read now is never written over: the new file
    // would hold only what this run knows, and the file (it may read again
    // in a moment) the account and every key another program wrote.
    QString unreadable;
    if (!ReadsNow(path, &unreadable)) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("settings file \"%1\" cannot be read (%2); it is left as it is, without "
                                              "the change of %3")
                                   .arg(path, unreadable, QStringList(batch.keys()).join(QStringLiteral(", ")))),
                  QtCriticalMsg);
        return outcome;
    }
    // Values the file already holds are not written again: the file is
    // compared as it is now (sync() reads a file changed since it was read).
    disk->sync();
    const bool unchanged = QFileInfo::exists(path) && std::all_of(batch.keyBegin(), batch.keyEnd(), [&](const QString& key) {
                               return AlreadyStored(disk->value(key), batch.value(key));
                           });
    if (unchanged) {
        outcome.written = true;
        outcome.values = AllValues(*disk);
        return outcome;
    }
    // One write at a time among every program on the folder: each writes
    // the whole file from what it has just read, so a key another program
    // wrote meanwhile is kept.
    // The folder made as QSettings makes it: a profile's first setting.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock_file(path + QStringLiteral(".lock"));
    QString failure;
    int error = 0;
    if (!lock_file.tryLock(LocalProvider::kLockWaitMs)) {
        failure = lock_file.error() == QLockFile::LockFailedError
                      ? QStringLiteral("another program held the settings' lock file too long")
                      : QStringLiteral("the settings' lock file could not be made");
        if (lock_file.error() != QLockFile::LockFailedError) {
            error = LikelyWriteError(QFileInfo(path).absolutePath(), QFileInfo(path).size());
        }
    } else {
        disk->sync();
        error = WriteWholeFile(disk, batch);
        if (error < 0) {
            failure = QStringLiteral("the file written was not whole");
            qint64 bytes = QFileInfo(path).size();
            for (const QVariant& value : batch) {
                bytes += value.toString().toUtf8().size();
            }
            error = LikelyWriteError(QFileInfo(path).absolutePath(), bytes);
        } else if (error > 0) {
            failure = QString::fromLocal8Bit(std::strerror(error));
        } else {
            // Now read from the new file (see WriteWholeFile on its time).
            disk->sync();
            outcome.written = true;
            outcome.values = AllValues(*disk);
            return outcome;
        }
    }
    outcome.reason = AtomicFileWriter::ReasonText(error);
    const QString text =
        QStringLiteral("settings file \"%1\" could not be written (%2%3); it is kept as it was, without the change "
                       "of %4")
            .arg(path, failure, outcome.reason.isEmpty() ? QString() : QStringLiteral(": ") + outcome.reason,
                 QStringList(batch.keys()).join(QStringLiteral(", ")));
    WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS", text), QtCriticalMsg);
    return outcome;
}

}  // namespace

LocalProvider::LocalProvider(const QString& config_dir) : state_(std::make_shared<State>()) {
    const QDir dir(config_dir.isEmpty() ? FileUtils::GetConfigDir() : config_dir);
    state_->path = dir.filePath(QStringLiteral("setting.ini"));
    state_->disk = OpenWrittenSettings(state_->path, &state_->values);
    state_->project_values = ReadOnlySettingsValues(dir.filePath(QStringLiteral("project_setting.ini")));
}

LocalProvider::~LocalProvider() {
    if (!WaitForWrites(kExitWaitMs)) {
        qCritical().noquote() << APP_LOG_LINE(
            "LOG_CAT_SETTINGS", QStringLiteral("settings writes still under way after %1 ms at the store's end; "
                                               "they go on without it")
                                    .arg(kExitWaitMs));
    }
}

void LocalProvider::InitSn(ModelProvider* hub) {
    // Queued: the hub emits on its own thread, and Qt drops the call when
    // the hub has gone meanwhile.
    connect(state_->relay.get(), &SettingNotSavedRelay::NotSaved, hub, &ModelProvider::SnSettingNotSaved,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
}

QVariant LocalProvider::Read(const char* group, const char* key, const QVariant& default_value, bool* present) {
    const QString name = FullName(group, key);
    std::unique_lock<std::mutex> lock(state_->mutex);
    for (const QMap<QString, QVariant>* layer : {&state_->pending, &state_->writing, &state_->values}) {
        const auto found = layer->constFind(name);
        if (found != layer->cend()) {
            if (present) {
                *present = true;
            }
            return found.value();
        }
    }
    if (present) {
        *present = false;
    }
    return default_value;
}

QVariant LocalProvider::ReadProject(const char* group, const char* key, const QVariant& default_value) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->project_values.value(FullName(group, key), default_value);
}

bool LocalProvider::GetBoolValue(const char* group, const char* key, bool default_value) {
    return Read(group, key, default_value).toBool();
}

QByteArray LocalProvider::GetByteArrayValue(const char* group, const char* key, const QByteArray& default_value) {
    return Read(group, key, default_value).toByteArray();
}

double LocalProvider::GetDoubleValue(const char* group, const char* key, double default_value) {
    return Read(group, key, default_value).toDouble();
}

int LocalProvider::GetIntValue(const char* group, const char* key, int default_value) {
    return Read(group, key, default_value).toInt();
}

QString LocalProvider::GetStringValue(const char* group, const char* key, const QString& default_value) {
    return Read(group, key, default_value).toString();
}

QStringList LocalProvider::GetStringListValue(const char* group, const char* key) {
    bool present = false;
    const QVariant value = Read(group, key, QVariant(), &present);
    return present ? value.toStringList() : QStringList();
}

QVariant LocalProvider::GetProjectValue(const char* group, const char* key, const QVariant& default_value) {
    return ReadProject(group, key, default_value);
}

void LocalProvider::Store(const char* group, const char* key, const QVariant& value) {
    Enqueue(FullName(group, key), value, nullptr);
}

bool LocalProvider::SetValue(const char* group, const char* key, const QVariant& value, QString* reason) {
    const auto waiter = std::make_shared<Waiter>();
    Enqueue(FullName(group, key), value, waiter);
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->settled.wait(lock, [&waiter] { return waiter->done; });
    if (reason) {
        *reason = waiter->reason;
    }
    return waiter->written;
}

void LocalProvider::Enqueue(const QString& full_name, const QVariant& value, const std::shared_ptr<Waiter>& waiter) {
    if (!state_->disk) {
        KeepForThisRun(full_name, value, waiter);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->pending.insert(full_name, value);
        if (waiter) {
            state_->pending_waiters.push_back(waiter);
        }
        if (std::exchange(state_->job_queued, true)) {
            return;  // the job under way takes it
        }
    }
    std::shared_ptr<State> state = state_;
    if (QThreadPool* pool = g_writer_pool()) {
        ThreadHandOff::Start(pool, [state = std::move(state)] { RunWrites(state); });
    } else {
        // The process's static objects are going: nothing else runs.
        RunWrites(state);
    }
}

void LocalProvider::RunWrites(const std::shared_ptr<State>& state) {
    for (;;) {
        QMap<QString, QVariant> batch;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (state->pending.isEmpty()) {
                state->job_queued = false;
                state->settled.notify_all();
                return;
            }
            state->writing = std::exchange(state->pending, {});
            state->writing_waiters = std::exchange(state->pending_waiters, {});
            batch = state->writing;
        }
        const WriteOutcome outcome = WriteBatch(state->disk.get(), batch);
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (outcome.written) {
                state->values = outcome.values;
            }
            // Written: the values are in `values`; failed: out of memory
            // again, the earlier ones show (newer ones stay pending).
            state->writing.clear();
            for (const std::shared_ptr<Waiter>& waiter : std::as_const(state->writing_waiters)) {
                waiter->done = true;
                waiter->written = outcome.written;
                waiter->reason = outcome.reason;
            }
            state->writing_waiters.clear();
            state->settled.notify_all();
        }
        if (!outcome.written) {
            // The relay is the state's: alive whatever has ended meanwhile.
            emit state->relay->NotSaved(outcome.reason);
        }
    }
}

void LocalProvider::KeepForThisRun(const QString& full_name, const QVariant& value,
                                   const std::shared_ptr<Waiter>& waiter) {
    bool first = false;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->values.insert(full_name, value);
        if (waiter) {
            waiter->done = true;
        }
        first = !std::exchange(state_->kept_in_memory_logged, true);
    }
    if (first) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_SETTINGS",
                               QStringLiteral("settings changed in this run (first %1) are kept in memory only: "
                                              "settings file \"%2\" could not be used at the start and is not "
                                              "written in this run")
                                   .arg(full_name, state_->path)));
    }
}

bool LocalProvider::WaitForWrites(int msec) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->settled.wait_for(lock, std::chrono::milliseconds(msec), [this] { return !state_->job_queued; });
}

bool LocalProvider::WaitForAllWrites(int msec) {
    QThreadPool* pool = g_writer_pool();
    return !pool || pool->waitForDone(msec);
}

void LocalProvider::RemoveLeftovers() {
    const QFileInfo settings_file(state_->path);
    const QDir folder = settings_file.absoluteDir();
    const QStringList names = folder.entryList({settings_file.fileName() + QStringLiteral(".*")},
                                               QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        qint64 pid = 0;
        if (!IsWriterFile(name, settings_file.fileName(), &pid) || IsRunning(pid)) {
            continue;
        }
        const bool removed = QFile::remove(folder.filePath(name));
        qInfo().noquote() << APP_LOG_LINE(
            "LOG_CAT_SETTINGS", QStringLiteral("a copy of the settings left by a write of process %1 that ended "
                                               "midway %2: %3")
                                    .arg(pid)
                                    .arg(removed ? QStringLiteral("removed") : QStringLiteral("could not be removed"),
                                         name));
    }
}

QString LocalProvider::GetSettingsFilePath() const {
    return state_->path;
}

}  // namespace vynoa
