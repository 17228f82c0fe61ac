#pragma once
// Writes a file the user keeps so that it is either whole under its name or
// not there at all: the bytes go to a temporary file beside the target
// ("<name>.XXXXXX", made by QSaveFile, with the old file's permissions), which
// replaces the target in one rename only after every byte was written and
// synced to the disk and the file's size was checked; the folder is synced
// after the rename, so that the new file, not the earlier one, is what a
// power cut leaves (media::FileSync). A failure leaves any earlier file as it
// was and removes the temporary one; only a failed sync of the folder comes
// after the rename and leaves the new file in place.
//
// Every file the program writes for the user goes through here, but for
// those its libraries write (the settings through QSettings, checked after
// each write by the settings store; the works database through SQLite; the
// audio exports through FFmpeg). QSaveFile alone is not enough: Qt 6.4's
// commit() does not look at the result of the flush it makes when it closes
// the file, so a write smaller than the device's buffer that fails there (no
// space left, a file-size limit) still renamed an empty file over the old
// one and reported success. This class writes straight to the file
// descriptor, keeps the system's error number of the first failure, and
// commits only what is known to be on the disk.
//
// One writer per file and thread; not copyable.

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

namespace vynoa {

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    // Cancels an uncommitted write: the temporary file is removed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Makes the temporary file. False when it cannot be made (no folder, no
    // permission, a read-only or full disk).
    bool Open();
    // Sets the permissions the file will have (before Commit).
    bool SetPermissions(QFileDevice::Permissions permissions);
    // Appends bytes; false once any write has failed (later writes do
    // nothing).
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Sets the modification time the file will have (after the last Write,
    // before Commit; the rename keeps it).
    bool SetModificationTime(const QDateTime& time);
    // Syncs the temporary file, checks that it holds every byte written,
    // renames it over the target and syncs the folder. False, with the
    // target untouched, after any earlier failure or when one of these steps
    // fails before the rename; false with the new file in place when the
    // folder's sync fails (it may not outlast a power cut).
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

    // The system's error number of the first failure (ENOSPC, EACCES ...);
    // 0 when there was none or the system gave none.
    int SystemError() const { return system_error_; }
    // What went wrong, for the user (see ReasonText); empty when nothing
    // failed or no reason is known.
    QString Reason() const { return ReasonText(system_error_); }
    // The failure for the log: the file, the step and the system's text.
    QString LogText() const;

    // Writes `bytes` as the whole content of `path` the same way. On
    // failure `reason`, when given, receives the Reason().
    static bool WriteWhole(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

    // Syncs the folder `folder` itself, as Commit syncs the target's folder
    // after its rename: a file or folder moved by other means (QDir::rename,
    // FileUtils::RenameFile) outlasts a power cut under its new name once the
    // folders of its old and new names are synced. 0, or the system's error
    // number. Slow on a busy disk: never on the UI thread.
    static int SyncFolder(const QString& folder);

    // A short text in the program's language for a system error number met
    // while writing a file ("磁盘空间不足" for ENOSPC, "没有写入权限" for
    // EACCES ...); the system's own text for a number without one of ours,
    // and empty for 0.
    static QString ReasonText(int system_error);
    // A failure's text for the user with the reason after it, in full-width
    // parentheses ("保存失败，请重试~（磁盘空间不足）"); the text alone when
    // the reason is empty.
    static QString WithReason(const QString& text, const QString& reason);

private:
    bool Fail(const char* step, int system_error);

    QSaveFile file_;
    qint64 written_ = 0;
    bool failed_ = false;
    bool committed_ = false;
    int system_error_ = 0;
    const char* failed_step_ = nullptr;
};

}  // namespace vynoa
