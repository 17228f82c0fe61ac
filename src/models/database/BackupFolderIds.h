#pragma once
// The work ids the automatic backups' folder names: what the works database
// must never hand out again, since a backup (and an offer of its edits) is
// known by its work's id alone. A file of a work is named by the id it had
// when written: "<id>.vynp3", a writer's temporary copy "<id>.vynp3<more>",
// and any other name that begins with the id followed by something other
// than a digit and holds ".vynp3". Every kind of entry counts (a folder or a
// FIFO at a backup's name still keeps its id), as long as its id fits the
// records' int and is above 0. Temporary ids of unsaved works are random
// 31-bit numbers, so the ids found are many and far apart: they are for
// skipping, not a floor.
//
// The folder is listed once per call, without sorting and without looking
// at the entries (a listing of a few hundred names: well under a millisecond);
// a folder that cannot be listed names no ids. Call it off the UI thread (the
// works database's thread does).

#include <QSet>
#include <QString>

namespace vynoa {

class BackupFolderIds {
public:
    // The ids of the entries in `folder`.
    static QSet<int> Read(const QString& folder);
    // The id `name` carries, or 0 when it names none.
    static int IdOf(const QString& name);
};

}  // namespace vynoa
