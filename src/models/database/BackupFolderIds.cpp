/*
 * Collects the work ids found at the start of backup file names. Read lists the folder and passes
 * each name to IdOf, whose 0 for "no id" keeps other names out of the set.
 */
#include "models/database/BackupFolderIds.h"

#include <QDirIterator>

#include <climits>

namespace vynoa {

int BackupFolderIds::IdOf(const QString& name) {
    qsizetype digits = 0;
    // isDigit also accepts digits of other scripts, hence the ASCII limit. "12.vynp3.tmp" gives
    // 12, "12" and "a12.vynp3" give 0.
    while (digits < name.size() && name.at(digits).isDigit() && name.at(digits).unicode() < 128) {
        ++digits;
    }
    if (digits == 0 || digits == name.size() || !name.contains(QLatin1String(".vynp3"))) {
        return 0;
    }
    bool ok = false;
    const qlonglong id = QStringView(name).left(digits).toLongLong(&ok);
    return ok && id > 0 && id <= INT_MAX ? static_cast<int>(id) : 0;
}

QSet<int> BackupFolderIds::Read(const QString& folder) {
    QSet<int> ids;
    if (folder.isEmpty()) {
        return ids;
    }
    // System: FIFOs, devices and links that lead nowhere are listed too.
    QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (const int id = IdOf(entries.fileName())) {
            ids.insert(id);
        }
    }
    return ids;
}

}  // namespace vynoa
