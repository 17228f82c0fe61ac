#pragma once
// Which work had unsaved edits when the program last ended without being
// told what to do with them. While the open work has edits the user has
// neither saved nor given up at the save prompt, "unsaved_work.marker"
// beside the automatic backups names it:
//
//     work_id=<integer, not 0>
//
// The editor writes it when the work becomes modified and removes it when
// the work is clean again (saved, or another work opened) or the user
// answers the save prompt with "don't save" on the way out. So it outlives
// exactly the ends that skipped the prompt's answer: a quit signal (after
// the backup is written), kill -9, a power cut. The next start turns it into
// the work id the recovery question reads (cl_latest_crash_work_id), as a
// crash marker would, and removes it; only when the work's backup was
// written after the marker (the marker is written at the first unsaved edit,
// so such a backup holds the edits; an older one holds none of them).
//
// The editor asks for the marker with Follow, which returns at once: a job on
// Qt's global pool writes it (AtomicFileWriter: synced, renamed over it, the
// folder synced) or removes it, requests done in the order made (of a run of
// requests only the last one counts), so no disk sync waits on the UI
// thread. The file's modification time is the time of the request, so a
// backup copied from the work after the request counts as holding its edits
// however late the job runs. The end of the program waits for the pool
// (bounded), so a request made before it is on the disk.
//
// Read back bounded and strictly, only from a regular file (it lies on disk
// between two runs: a FIFO or a device there is never opened).

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vynoa {

class ModelProvider;

class UnsavedWorkMarker {
public:
    // "unsaved_work.marker" in the automatic backups' folder.
    static QString DefaultPath();

    // Any thread. Asks for the marker to name `work_id` (0: no marker);
    // returns at once. A failure is logged; an older marker stays then.
    static void Follow(int work_id);
    static void Follow(const QString& path, int work_id);
    // Waits at most `msec` until every request made before is done; false
    // when some are still waiting.
    static bool WaitForWrites(int msec);

    // On the calling thread: names `work_id` (0 is no work: removes the
    // marker instead), with `marked_at` as its modification time (when
    // valid). False, with a warning, when it could not be written; an older
    // marker stays then.
    static bool Write(const QString& path, int work_id, const QDateTime& marked_at = QDateTime());
    // Gone whatever it held; a missing marker is fine.
    static void Remove(const QString& path);
    // The work the marker names, 0 when there is none, it is not a regular
    // file or not in the form above.
    static int Read(const QString& path);
    static int Parse(const QByteArray& bytes);

    // The backup was written no earlier than the marker.
    static bool HoldsEditsOf(const QString& backup_path, const QString& marker_path);

    // At start, once the settings store exists: the marker's work becomes
    // cl_latest_crash_work_id (when its backup holds the edits) and the
    // marker goes. Returns that id, 0 when none is offered. Without a
    // settings store nothing is done and the marker stays.
    static int TakePending();
    static int TakePending(ModelProvider* hub, const QString& path);
};

}  // namespace vynoa
