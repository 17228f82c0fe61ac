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
// Written atomically (a temporary file renamed over it); read back bounded
// and strictly (it lies on disk between two runs). UI thread.

#include <QByteArray>
#include <QString>

namespace vynoa {

class ModelProvider;

class UnsavedWorkMarker {
public:
    // "unsaved_work.marker" in the automatic backups' folder.
    static QString DefaultPath();

    // Names `work_id` (0 is no work: removes the marker instead). False,
    // with a warning, when it could not be written; an older marker stays
    // then.
    static bool Write(int work_id);
    static bool Write(const QString& path, int work_id);
    // Gone whatever it held; a missing marker is fine.
    static void Remove();
    static void Remove(const QString& path);
    // The work the marker names, 0 when there is none or it is not in the
    // form above.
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
