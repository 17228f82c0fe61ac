#pragma once
// Which work had unsaved edits when the program last ended without being
// told what to do with them. While the open work has edits the user has
// neither saved nor given up at the save prompt, "unsaved_work.marker"
// beside the automatic backups names it:
//
//     work_id=<integer, not 0>
//     session=<the work's editing session>          (EditStamp)
//     generation=<its edit count at the first unsaved edit>
//     file=<its project file, percent-encoded UTF-8; empty while it has none>
//
// (A marker of an older program has the first line only.) The editor writes
// it when the work becomes modified and removes it when the work is clean
// again (saved, or another work opened) or the user answers the save prompt
// with "don't save" on the way out. A save that makes a file the work's own
// points the marker at that file before the file is put in place and drops
// it in the same job once the file is on the disk. So it outlives exactly
// the ends that skipped the prompt's answer: a quit signal (after the backup
// is written), kill -9, a power cut.
//
// The next start turns it into the work id the recovery question reads
// (cl_latest_crash_work_id), as a crash marker would, and removes it; only
// when the work's backup holds edits the project file does not: the backup
// is of the marker's session and holds its first unsaved edit, and the file
// does not hold every edit of the backup (EditStamp::Covers). A kill at any
// moment of a save therefore never offers older content than the file.
//
// The editor asks for the marker with Follow, which returns at once: a job on
// Qt's global pool writes it (AtomicFileWriter: synced, renamed over it, the
// folder synced) or removes it, requests done in the order made (of a run of
// requests only the last one counts), so no disk sync waits on the UI
// thread. The save's own steps run in that order too. The end of the program
// waits for the pool (bounded), so a request made before it is on the disk.
//
// Read back bounded and strictly, only from a regular file (it lies on disk
// between two runs: a FIFO or a device there is never opened).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "works/bean/EditStamp.h"

namespace vynoa {

class ModelProvider;

class UnsavedWorkMarker {
public:
    struct Mark {
        int work_id = 0;
        // The work's state at its first unsaved edit; session 0 in an older
        // program's marker.
        EditStamp edits;
        // The project file its edits are saved to; empty while it has none.
        QString file;
    };

    // "unsaved_work.marker" in the automatic backups' folder.
    static QString DefaultPath();

    // Any thread. Asks for the marker to name `work_id` (0: no marker);
    // returns at once. A failure is logged; an older marker stays then. The
    // first form takes the work's state and file from the works centre.
    static void Follow(int work_id);
    static void Follow(const QString& path, int work_id);
    static void Follow(const QString& path, const Mark& mark);

    // The two steps of a save that makes `file` the work's own, on the save's
    // thread, each after every request made before it. Before the file is
    // put in place: a marker of the saved session names `file` from then on.
    static void SavingTo(const QString& path, const EditStamp& saved, const QString& file);
    // Once the file is on the disk: a marker of that session goes, when the
    // save holds every edit of the work (`now`, its present state), and the
    // folder is synced.
    static void Saved(const QString& path, const EditStamp& saved, const EditStamp& now);
    // Waits at most `msec` until every request made before is done; false
    // when some are still waiting.
    static bool WaitForWrites(int msec);

    // On the calling thread: names `work_id` (0 is no work: removes the
    // marker instead), with `marked_at` as its modification time (when
    // valid). False, with a warning, when it could not be written; an older
    // marker stays then.
    static bool Write(const QString& path, int work_id, const QDateTime& marked_at = QDateTime());
    static bool Write(const QString& path, const Mark& mark, const QDateTime& marked_at = QDateTime());
    // Gone whatever it held; a missing marker is fine.
    static void Remove(const QString& path);
    // The work the marker names, 0 when there is none, it is not a regular
    // file or not in the form above.
    static int Read(const QString& path);
    static int Parse(const QByteArray& bytes);
    // The whole marker; false (and `out` untouched) as Read gives 0.
    static bool ReadMark(const QString& path, Mark* out);
    static bool ParseMark(const QByteArray& bytes, Mark* out);
    static QByteArray Format(const Mark& mark);

    // The backup holds edits of the marker the project file does not (see
    // above). For an older program's marker: the backup was written no
    // earlier than the marker (HoldsEditsOf).
    static bool OffersBackup(const Mark& mark, const QString& backup_path, const QString& marker_path);
    static bool HoldsEditsOf(const QString& backup_path, const QString& marker_path);

    // At start, once the settings store exists: the marker's work becomes
    // cl_latest_crash_work_id when its backup is offered (OffersBackup), and
    // the marker goes. Returns that id, 0 when none is offered. Without a
    // settings store nothing is done and the marker stays.
    static int TakePending();
    static int TakePending(ModelProvider* hub, const QString& path);
};

}  // namespace vynoa
