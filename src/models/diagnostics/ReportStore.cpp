/*
 * Keeps envelopes as numbered files in one folder, with the file name as the only record of their
 * order. The constructor recovers the next number from the names it finds, Add writes under that
 * number, and Pending returns the names sorted. Trim runs after the start-up scan and after each
 * successful Add to bring the folder back within its bounds.
 */
#include "models/diagnostics/ReportStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/AtomicFileWriter.h"
#include "models/log/AppLogLine.h"

namespace vynoa {
namespace {

// Twenty digits hold the largest quint64, and the zero padding makes name order equal number
// order; unpadded, "10" would sort before "9".
constexpr int kNumberDigits = 20;
const QLatin1String kSuffix(".envelope");

const QRegularExpression& EnvelopeName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{20}\\.envelope$"));
    return pattern;
}

// AtomicFileWriter writes "<name>.XXXXXX" beside the final file; a crash during the
// write leaves one behind.
const QRegularExpression& LeftoverName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{20}\\.envelope\\..+$"));
    return pattern;
}

void Warn(std::string_view method, int line, const QString& text) {
    qWarning().noquote() << AppLogLine("LOG_CAT_APP", method, line, text);
}

}  // namespace

ReportStore::ReportStore(const QString& dir, int max_files, qint64 max_bytes)
    : dir_(dir), max_files_(max_files), max_bytes_(max_bytes) {
    QDir folder(dir_);
    if (!folder.exists() && !QDir().mkpath(dir_)) {
        Warn(APP_FUNCTION_NAME, __LINE__, QStringLiteral("cannot create the report folder %1").arg(dir_));
    }
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (LeftoverName().match(name).hasMatch()) {
            folder.remove(name);
        } else if (IsEnvelopeName(name)) {
            // Continues after the highest number present: a folder ending at 42 goes on with 43,
            // an empty one starts at 1.
            next_number_ = qMax(next_number_, name.left(kNumberDigits).toULongLong() + 1);
        }
    }
    Trim();
}

bool ReportStore::IsEnvelopeName(const QString& name) {
    return EnvelopeName().match(name).hasMatch();
}

bool ReportStore::Add(const QByteArray& envelope) {
    // Checked before writing, since Trim would otherwise delete every older file and then this one
    // to get under the byte bound.
    if (envelope.size() > max_bytes_) {
        Warn(APP_FUNCTION_NAME, __LINE__,
             QStringLiteral("event of %1 bytes is larger than the report folder's bound; dropped")
                 .arg(envelope.size()));
        return false;
    }
    const QString name = QStringLiteral("%1").arg(next_number_, kNumberDigits, 10, QLatin1Char('0')) + kSuffix;
    // The number is used up even when the write below fails, so the next event gets a new name.
    ++next_number_;
    AtomicFileWriter file(QDir(dir_).filePath(name));
    // Permissions are narrowed before any content is written, and Commit is reached only if each
    // earlier step succeeded.
    if (!file.Open() || !file.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !file.Write(envelope) || !file.Commit()) {
        Warn(APP_FUNCTION_NAME, __LINE__, file.LogText());
        return false;
    }
    Trim();
    return true;
}

QStringList ReportStore::Pending() const {
    QStringList paths;
    const QDir folder(dir_);
    const QStringList names = folder.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (IsEnvelopeName(name)) {
            paths << folder.filePath(name);
        }
    }
    return paths;
}

bool ReportStore::Remove(const QString& path) {
    // A file that is already gone counts as removed.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

void ReportStore::Trim() {
    const QStringList paths = Pending();
    qint64 total = 0;
    QList<qint64> sizes;
    sizes.reserve(paths.size());
    for (const QString& path : paths) {
        sizes << QFileInfo(path).size();
        total += sizes.back();
    }
    int count = static_cast<int>(paths.size());
    // Stops as soon as both bounds hold: 201 small files with a limit of 200 lose just the first.
    // A file that can't be removed stays in the totals, so the loop goes on to the next one.
    for (int i = 0; i < paths.size() && (count > max_files_ || total > max_bytes_); ++i) {
        if (Remove(paths[i])) {
            --count;
            total -= sizes[i];
        }
    }
}

}  // namespace vynoa
