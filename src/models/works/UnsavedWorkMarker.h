#pragma once
// The files that say which work has edits no project file holds, beside the
// automatic backups, and the one ordered writer of them. What they mean, when
// they are written and what the next start makes of them is decided by their
// owner, UnsavedWorkKeeper; this class only reads and writes them.
//
// "unsaved_work.marker" names the open work while it has unsaved edits:
//
//     work_id=<integer, not 0>
//     session=<the work's editing session>          (EditStamp)
//     generation=<its edit count at the first unsaved edit>
//     file=<its project file, percent-encoded UTF-8; empty while it has none>
//     branch=<the backup its edits go to, see below; only when not 0>
//
// (A marker of an older program has the first line only, or the first four.)
//
// A work's edits go to its backup "<id>.vynp3" (branch 0). A run whose work
// was opened from its file while edits of another run are offered keeps its
// own edits apart, in "<id>-<branch>.vynp3" (its session's number): two runs
// of edits are two branches, and neither writes over the other.
//
// "unsaved_work.offers" lists the works the recovery question offers, newest
// first: one such block per work, the blocks separated by an empty line,
// where the stamp is the state the work's backup holds (or a save that holds
// it) and the file the project file that would hold it. An empty file is an
// empty list.
//
// Both are read back bounded and strictly, only from a regular file (they lie
// on disk between two runs: a FIFO or a device there is never opened), and
// written whole or not at all (AtomicFileWriter: synced, renamed, the folder
// synced).
//
// The writer: Queue runs a step on a job of Qt's global pool and returns at
// once, so no disk sync waits on the asking thread; steps run one at a time
// in the order asked. InOrder runs a step on the calling thread once every
// step asked before is done (a save's own steps). The end of the program
// waits for the pool (bounded), so a step asked before it is on the disk.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

#include "works/bean/EditStamp.h"

namespace vynoa {

class UnsavedWorkMarker {
public:
    struct Mark {
        int work_id = 0;
        // A state of the work (EditStamp); session 0 in an older program's
        // marker, or when the state is not known.
        EditStamp edits;
        // The project file; empty when it has none.
        QString file;
        // Which backup of the work holds the edits (0: "<id>.vynp3").
        quint64 branch = 0;
    };

    // The backup of a branch of a work, in `folder`.
    static QString BackupPath(const QString& folder, int work_id, quint64 branch);

    // The two files in the automatic backups' folder.
    static QString DefaultPath();
    static QString DefaultOffersPath();

    // What a careful read of the marker or the list found.
    enum class Found {
        kRead,        // read and in its form
        kMissing,     // no such file
        kUnreadable,  // there, but not readable now: no permission, a FIFO, a folder, a device, a read error
        kDamaged,     // read, but not in its form (or too large to be one)
    };

    // ---- The marker ----
    // On the calling thread: names `mark.work_id` (0 is no work: removes the
    // marker instead), with `marked_at` as its modification time (when
    // valid). False, with a warning, when it could not be written; an older
    // marker stays then.
    static bool Write(const QString& path, int work_id, const QDateTime& marked_at = QDateTime());
    static bool Write(const QString& path, const Mark& mark, const QDateTime& marked_at = QDateTime());
    // Gone whatever it held; a missing marker is fine. The folder is synced
    // when `lasting`, so that the removal outlasts a power cut.
    static void Remove(const QString& path, bool lasting = false);
    // The work the marker names, 0 when there is none, it is not a regular
    // file or not in the form above.
    static int Read(const QString& path);
    static int Parse(const QByteArray& bytes);
    // The whole marker; false (and `out` untouched) as Read gives 0.
    static bool ReadMark(const QString& path, Mark* out);
    // The same, saying what was found; `why` (when given) says why a file
    // that is there was not read.
    static Found ExamineMark(const QString& path, Mark* out, QString* why = nullptr);
    static bool ParseMark(const QByteArray& bytes, Mark* out);
    static QByteArray Format(const Mark& mark);

    // ---- The offers ----
    // False (and `out` untouched) when the list is not a regular file, too
    // large, or any block is not in the form above; a missing file is false
    // with `missing` set.
    static bool ReadList(const QString& path, QList<Mark>* out, bool* missing = nullptr);
    static Found ExamineList(const QString& path, QList<Mark>* out, QString* why = nullptr);
    static bool ParseList(const QByteArray& bytes, QList<Mark>* out);
    static QByteArray FormatList(const QList<Mark>& marks);
    // Whole or not at all; false, with a warning, when not written.
    static bool WriteList(const QString& path, const QList<Mark>& marks);
    // The most works one list holds.
    static constexpr int kMaxListed = 64;

    // ---- The writer ----
    // Any thread; returns at once.
    static void Queue(std::function<void()> step);
    // Runs `step` on the calling thread once every step queued before is
    // done, with no other step running meanwhile. It waits only for a thread
    // that is running a step, never for a job still queued (that job's steps
    // are run here first), so it cannot wait on a pool it occupies.
    static void InOrder(const std::function<void()>& step);
    // Waits at most `msec` (a negative one: for good) until every step
    // queued before is done; false when some are still waiting.
    static bool WaitForWrites(int msec);
};

}  // namespace vynoa
