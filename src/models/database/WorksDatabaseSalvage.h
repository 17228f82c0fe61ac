#pragma once
// Reads what is still readable of a damaged works database file: every row
// of the works table that SQLite can still give back, and the highest row id
// ever handed out. Used once, on the moved-aside copy, when the database is
// rebuilt. The file is never changed: SQLite reads a scratch copy beside it
// (with its journal or write-ahead log, if it left one), whose header is told
// the file's real length when it was cut short.

#include <QList>
#include <QString>
#include <QVariant>

namespace vynoa {

class WorksDatabaseSalvage {
public:
    // One row as it was stored (the values are not interpreted).
    struct Row {
        int id = -1;
        QString path;
        QVariant duration;
        QVariant singers;
        QVariant modify_time;
    };

    struct Result {
        QList<Row> rows;    // in id order, each id once
        int max_id = 0;     // highest id handed out (sequence or row), 0 when unknown
        int unreadable = 0; // ids up to max_id whose read failed, and rows without id or path
        QString error;      // why nothing could be read at all, if so
    };

    // At most this many reads (seeks and single rows) after a failed scan.
    static constexpr int kMaxProbes = 200000;

    // Reads `file_path` on a connection of its own named `connection_name`,
    // removed again before returning. Call it on the thread that owns the
    // caller's connections.
    static Result Read(const QString& file_path, const QString& connection_name);
};

}  // namespace vynoa
