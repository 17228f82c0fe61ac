#include "models/database/WorksDatabaseSalvage.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <algorithm>
#include <climits>

#include "common/Constants.h"
#include "common/FileUtils.h"

namespace vynoa {
namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr int kHeaderBytes = 100;
// As the works database opens: a larger file is not the program's.
constexpr qint64 kMaxSalvageBytes = qint64(256) << 20;
constexpr int kPageCountOffset = 28;

// Ids tried beyond the highest known one when the scan stopped early: the
// rows after the damage may lie past what the sequence and max(id) tell.
constexpr int kProbeMargin = 1000;

QString SelectColumns() {
    return QStringLiteral("SELECT id, path, duration, singers, modify_time FROM ") + WORK_INFO_TABLE_NAME;
}

// A positive id that fits the records' int, or 0.
int UsableId(const QVariant& value) {
    bool ok = false;
    const qlonglong id = value.toLongLong(&ok);
    return ok && id > 0 && id <= INT_MAX ? static_cast<int>(id) : 0;
}

// Takes the current row of `query` into `rows`; false when it is not a
// usable row (no id, or no path text).
bool TakeRow(const QSqlQuery& query, QMap<int, WorksDatabaseSalvage::Row>* rows) {
    WorksDatabaseSalvage::Row row;
    row.id = UsableId(query.value(0));
    const QVariant path = query.value(1);
    if (row.id == 0 || path.typeId() != QMetaType::QString || path.toString().isEmpty()) {
        return false;
    }
    row.path = path.toString();
    row.duration = query.value(2);
    row.singers = query.value(3);
    row.modify_time = query.value(4);
    rows->insert(row.id, row);
    return true;
}

// The first value of a one-row statement as an id, or 0.
int ReadId(QSqlDatabase& db, const QString& statement, const QVariant& name = QVariant()) {
    QSqlQuery query(db);
    if (!query.prepare(statement)) {
        return 0;
    }
    if (name.isValid()) {
        query.bindValue(QStringLiteral(":name"), name);
    }
    return query.exec() && query.next() ? UsableId(query.value(0)) : 0;
}

void ReadRows(QSqlDatabase& db, WorksDatabaseSalvage::Result* result) {
    QMap<int, WorksDatabaseSalvage::Row> rows;
    int unusable = 0;
    bool scan_complete = false;
    {
        QSqlQuery scan(db);
        scan.setForwardOnly(true);
        if (!scan.prepare(SelectColumns() + QStringLiteral(" ORDER BY id;"))) {
            // No table, or a schema SQLite cannot read: no row is reachable.
            result->error = scan.lastError().text();
            return;
        }
        if (scan.exec()) {
            while (scan.next()) {
                unusable += TakeRow(scan, &rows) ? 0 : 1;
            }
            scan_complete = !scan.lastError().isValid();
        }
    }
    int max_id = std::max(ReadId(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :name;"),
                                 WORK_INFO_TABLE_NAME),
                          ReadId(db, QStringLiteral("SELECT max(id) FROM ") + WORK_INFO_TABLE_NAME + ';'));
    if (!rows.isEmpty()) {
        max_id = std::max(max_id, rows.lastKey());
    }
    if (!scan_complete) {
        // The scan stopped at a damaged page. From each id on, a seek finds
        // the next row that can be read; where the seek itself meets the
        // damage, the ids are tried one by one until it can go on.
        QSqlQuery seek(db);
        QSqlQuery probe(db);
        seek.setForwardOnly(true);
        probe.setForwardOnly(true);
        if (seek.prepare(SelectColumns() + QStringLiteral(" WHERE id >= :id ORDER BY id LIMIT 1;")) &&
            probe.prepare(SelectColumns() + QStringLiteral(" WHERE id = :id;"))) {
            // Past the highest id known to be handed out the rows are
            // guesses: failures there are not counted, and the search stops
            // a margin beyond it.
            const int known_max = max_id;
            const qlonglong last = qlonglong(known_max) + kProbeMargin;
            qlonglong id = 1;
            for (int reads = 0; reads < WorksDatabaseSalvage::kMaxProbes && id <= INT_MAX; ++reads) {
                seek.bindValue(QStringLiteral(":id"), id);
                if (seek.exec()) {
                    if (!seek.next()) {
                        if (!seek.lastError().isValid()) {
                            break;  // no row from here on
                        }
                    } else {
                        const int found = UsableId(seek.value(0));
                        if (found < id) {
                            break;  // an id no record can hold
                        }
                        if (!rows.contains(found)) {
                            unusable += TakeRow(seek, &rows) ? 0 : 1;
                        }
                        max_id = std::max(max_id, found);
                        id = qlonglong(found) + 1;
                        seek.finish();
                        continue;
                    }
                }
                seek.finish();
                if (id > last) {
                    break;
                }
                if (!rows.contains(static_cast<int>(id))) {
                    probe.bindValue(QStringLiteral(":id"), id);
                    if (probe.exec() && probe.next()) {
                        unusable += TakeRow(probe, &rows) ? 0 : 1;
                        max_id = std::max(max_id, static_cast<int>(id));
                    } else if (probe.lastError().isValid() && id <= known_max) {
                        ++result->unreadable;
                    }
                    probe.finish();
                }
                ++id;
            }
        }
    }
    result->unreadable += unusable;
    result->max_id = max_id;
    result->rows = rows.values();
}

// Copies `source` into `target` in blocks; false on any failure.
bool CopyInto(const QString& source, QFile* target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    constexpr qint64 kBlock = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray block = in.read(kBlock);
        if (block.isEmpty() || target->write(block) != block.size()) {
            return false;
        }
    }
    return in.error() == QFileDevice::NoError && target->flush();
}

// A file cut short still names its old length in its header, and SQLite then
// refuses even its schema. The scratch copy is told the length it has.
void FitPageCount(QFile* file) {
    if (!file->seek(0)) {
        return;
    }
    const QByteArray header = file->read(kHeaderBytes);
    if (header.size() < kHeaderBytes || !header.startsWith(QByteArray(kSqliteMagic, sizeof(kSqliteMagic)))) {
        return;
    }
    const auto byte = [&](int at) { return quint32(quint8(header.at(at))); };
    const quint32 stored_size = (byte(16) << 8) | byte(17);
    const quint32 page_size = stored_size == 1 ? 65536 : stored_size;
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) {
        return;
    }
    const quint32 pages = static_cast<quint32>(file->size() / page_size);
    const quint32 stored_pages = (byte(kPageCountOffset) << 24) | (byte(kPageCountOffset + 1) << 16) |
                                 (byte(kPageCountOffset + 2) << 8) | byte(kPageCountOffset + 3);
    if (stored_pages <= pages) {
        return;
    }
    const char fitted[4] = {char(pages >> 24), char(pages >> 16), char(pages >> 8), char(pages)};
    if (file->seek(kPageCountOffset)) {
        file->write(fitted, sizeof(fitted));
        file->flush();
    }
}

// `read_only`: the file itself, which must stay as it is.
void ReadFile(const QString& path, const QString& connection_name, bool read_only,
              WorksDatabaseSalvage::Result* result) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
        db.setDatabaseName(path);
        if (read_only) {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        if (db.open()) {
            ReadRows(db, result);
            db.close();
        } else {
            result->error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection_name);
}

}  // namespace

WorksDatabaseSalvage::Result WorksDatabaseSalvage::Read(const QString& file_path, const QString& connection_name) {
    Result result;
    // Only a regular file of a sane size is read (the careful reader's rule):
    // a FIFO or a device moved aside holds nothing to salvage.
    QString why;
    if (FileUtils::CheckRegularFile(file_path, kMaxSalvageBytes, &why) != FileUtils::ReadResult::kRead) {
        result.error = why;
        return result;
    }
    // Read from a scratch copy (with the journal or log the file left), so
    // the file itself stays exactly as it was found.
    QTemporaryFile scratch(file_path + QStringLiteral(".salvage-XXXXXX"));
    if (!scratch.open() || !CopyInto(file_path, &scratch)) {
        ReadFile(file_path, connection_name, true, &result);
        return result;
    }
    FitPageCount(&scratch);
    scratch.close();
    // The journal or write-ahead log the file left holds part of what was
    // saved: SQLite plays it back (or reads it) in the copy.
    const QString copy_base = scratch.fileName();
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        if (QFileInfo::exists(file_path + suffix) &&
            FileUtils::CheckRegularFile(file_path + suffix, kMaxSalvageBytes) == FileUtils::ReadResult::kRead) {
            QFile copy(copy_base + suffix);
            if (!copy.open(QIODevice::WriteOnly) || !CopyInto(file_path + suffix, &copy)) {
                copy.remove();
            }
        }
    }
    ReadFile(copy_base, connection_name, false, &result);
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(copy_base + suffix);
    }
    return result;
}

}  // namespace vynoa
