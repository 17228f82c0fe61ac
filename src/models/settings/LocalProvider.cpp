#include "models/settings/LocalProvider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "common/FileUtils.h"
#include "models/log/AppLogLine.h"

namespace vynoa {
namespace {

// Read back to check a write; far more than the settings hold.
constexpr qint64 kMaxSettingsBytes = qint64(4) << 20;

// Second names of "setting.ini" while it is written: the earlier file kept
// until the new one is known whole, and the new one read back through a name
// of its own. With QSettings' temporary copies ("setting.ini.XXXXXX", six
// letters) they are what a write cut short by a kill leaves.
constexpr char kKeptSuffix[] = ".before-write";
constexpr char kCheckSuffix[] = ".check-";
bool IsLeftoverOf(const QString& name, const QString& file_name) {
    const QRegularExpression leftover(QStringLiteral("^%1\\.([A-Za-z]{6}|before-write|check-\\d+-\\d+)$")
                                          .arg(QRegularExpression::escape(file_name)));
    return leftover.match(name).hasMatch();
}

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
    static std::atomic<int> next_check{0};
    const QString check_path = path + QLatin1String(kCheckSuffix) +
                               QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++next_check);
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

}  // namespace

QString LocalProvider::PrepareSettingsFile(const QString& path, bool private_file) {
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !info.isFile()) {
        // QSettings would block for ever opening a FIFO, and a device or a
        // folder holds no settings: whatever is there is kept aside and the
        // program goes on with fresh settings.
        const QString kept = CorruptName(path);
        const bool moved = QFile::rename(path, kept);
        const QString text =
            moved ? QStringLiteral("settings file \"%1\" is not a regular file; moved aside as \"%2\". Only the "
                                   "settings are lost (works, projects and recordings are untouched); starting with "
                                   "fresh settings")
                        .arg(path, kept)
                  : QStringLiteral("settings file \"%1\" is not a regular file and cannot be moved aside; starting "
                                   "with fresh settings that are not kept")
                        .arg(path);
        qCritical().noquote() << APP_LOG_LINE("LOG_CAT_SETTINGS", text);
        if (!moved) {
            // A file of this run only, so that nothing blocks.
            return QDir::temp().filePath(QStringLiteral("vynoa-settings-%1-%2")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(QFileInfo(path).fileName()));
        }
    }
    if (private_file && info.isFile()) {
        // Kept readable by its owner only (an older version wrote it 0644).
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return path;
}

LocalProvider::LocalProvider(const QString& config_dir) {
    const QDir dir(config_dir.isEmpty() ? FileUtils::GetConfigDir() : config_dir);
    settings_ = std::make_unique<QSettings>(PrepareSettingsFile(dir.filePath(QStringLiteral("setting.ini")), true),
                                            QSettings::IniFormat);
    project_settings_ = std::make_unique<QSettings>(
        PrepareSettingsFile(dir.filePath(QStringLiteral("project_setting.ini")), false), QSettings::IniFormat);
    // A changed QSettings also flushes itself later, from an event it posts
    // to itself and handles on its own thread: outside the mutex, while other
    // threads use the object. Taken off every thread's event loop, the two
    // objects never get that event; SetValue flushes under the mutex instead.
    settings_->moveToThread(nullptr);
    project_settings_->moveToThread(nullptr);
}

LocalProvider::~LocalProvider() = default;

QVariant LocalProvider::Read(QSettings* settings, const char* group, const char* key,
                             const QVariant& default_value, bool* present) {
    QMutexLocker lock(&mutex_);
    settings->beginGroup(QString::fromUtf8(group));
    const QString name = QString::fromUtf8(key);
    if (present) {
        *present = settings->contains(name);
    }
    QVariant value = settings->value(name, default_value);
    settings->endGroup();
    return value;
}

bool LocalProvider::GetBoolValue(const char* group, const char* key, bool default_value) {
    return Read(settings_.get(), group, key, default_value).toBool();
}

QByteArray LocalProvider::GetByteArrayValue(const char* group, const char* key, const QByteArray& default_value) {
    return Read(settings_.get(), group, key, default_value).toByteArray();
}

double LocalProvider::GetDoubleValue(const char* group, const char* key, double default_value) {
    return Read(settings_.get(), group, key, default_value).toDouble();
}

int LocalProvider::GetIntValue(const char* group, const char* key, int default_value) {
    return Read(settings_.get(), group, key, default_value).toInt();
}

QString LocalProvider::GetStringValue(const char* group, const char* key, const QString& default_value) {
    return Read(settings_.get(), group, key, default_value).toString();
}

QStringList LocalProvider::GetStringListValue(const char* group, const char* key) {
    bool present = false;
    const QVariant value = Read(settings_.get(), group, key, QVariant(), &present);
    return present ? value.toStringList() : QStringList();
}

QVariant LocalProvider::GetProjectValue(const char* group, const char* key, const QVariant& default_value) {
    return Read(project_settings_.get(), group, key, default_value);
}

bool LocalProvider::SetValue(const char* group, const char* key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    const QString path = settings_->fileName();
    const bool file_exists = QFileInfo::exists(path);
    if (!file_exists) {
        // Made readable by its owner only before anything is in it: it may
        // hold the account's phone number and, without a secret service, its
        // encrypted tokens. QSettings keeps the mode of the file it replaces.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    settings_->beginGroup(QString::fromUtf8(group));
    const QString name = QString::fromUtf8(key);
    // Writing a value the file already holds would rewrite and flush the
    // whole file (a lock file, a temporary copy, two disk syncs) for nothing;
    // start-up stores several such values on the UI thread.
    // The comparison is with the file as it is now (sync re-reads a file
    // changed since it was read, and writes nothing when nothing is
    // pending); after a failed flush, or without a file, everything is
    // written again.
    bool unchanged = false;
    if (file_exists) {
        settings_->sync();
        unchanged = settings_->status() == QSettings::NoError && AlreadyStored(settings_->value(name), value);
    }
    if (!unchanged) {
        settings_->setValue(name, value);
    }
    settings_->endGroup();
    return unchanged || SyncKeepingWholeFile();
}

bool LocalProvider::SyncKeepingWholeFile() {
    // QSettings writes through a QSaveFile, whose commit in Qt 6.4 does not
    // see a failed last flush: on a full disk the file could be replaced by
    // a part of itself, with status() still NoError. Such a part stops
    // anywhere, at a page's end too, where a line may end. The file is whole
    // when it ends with a line end (its last line is complete: every line
    // QSettings writes ends with one) and holds every key this store holds
    // (no line after the cut is missing). The earlier file is kept under a
    // second name (a hard link: no room needed) until the new one is known
    // whole, and is put back otherwise.
    const QString path = settings_->fileName();
    const QByteArray name = QFile::encodeName(path);
    const QByteArray kept = name + kKeptSuffix;
    ::unlink(kept.constData());
    const bool linked = ::link(name.constData(), kept.constData()) == 0;
    settings_->sync();
    QByteArray now;
    const bool read = FileUtils::ReadRegularFile(path, kMaxSettingsBytes, &now) == FileUtils::ReadResult::kRead;
    const bool whole = settings_->status() == QSettings::NoError && read &&
                       (now.isEmpty() ? settings_->allKeys().isEmpty()
                                      : now.endsWith('\n') && HoldsEveryKey(path, now, *settings_));
    if (whole) {
        if (linked) {
            ::unlink(kept.constData());
        }
        return true;
    }
    // When the file was not replaced at all, both names are the same file:
    // the rename does nothing and the second name is removed after it.
    const bool restored = linked && ::rename(kept.constData(), name.constData()) == 0;
    ::unlink(kept.constData());
    qCritical().noquote() << APP_LOG_LINE(
        "LOG_CAT_SETTINGS",
        QStringLiteral("settings file \"%1\" could not be written whole (the disk may be full); %2")
            .arg(path, restored ? QStringLiteral("the earlier file is kept") : QStringLiteral("the change is lost")));
    return false;
}

void LocalProvider::RemoveLeftovers() {
    QMutexLocker lock(&mutex_);
    const QFileInfo settings_file(settings_->fileName());
    const QDir folder = settings_file.absoluteDir();
    const QStringList names = folder.entryList({settings_file.fileName() + QStringLiteral(".*")},
                                               QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        // Only those names: another file beside it (one kept aside as
        // "setting.ini.corrupt-...", the lock file) stays.
        if (!IsLeftoverOf(name, settings_file.fileName())) {
            continue;
        }
        const bool removed = QFile::remove(folder.filePath(name));
        qInfo().noquote() << APP_LOG_LINE(
            "LOG_CAT_SETTINGS", QStringLiteral("a copy of the settings left by an interrupted write %1: %2")
                                    .arg(removed ? QStringLiteral("removed") : QStringLiteral("could not be removed"),
                                         name));
    }
}

QString LocalProvider::GetSettingsFilePath() const {
    return settings_->fileName();
}

}  // namespace vynoa
