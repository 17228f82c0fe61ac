#pragma once
// Where the program keeps its files, and small path/hash helpers.
//
// Free functions without state: every call recomputes its answer, so a
// "portable" entry appearing beside the executable takes effect at the next
// call. Safe from any thread (they share nothing but the file system).

#include <QByteArray>
#include <QString>

#include <functional>

namespace vynoa {

// True while an entry named "portable" exists beside the executable.
bool IsPortableMode();

namespace FileUtils {

QString GetAppDir();        // the executable's folder (not created)
QString GetAppDataDir();    // executable folder in portable mode, else AppDataLocation (created)

// Subfolders of the data folder, created on demand (failures are silent).
QString GetConfigDir();            // "Config"
QString GetDatabaseDir();          // "db"
QString GetAboutDir();             // "about"
QString GetAppUpdateDir();         // "app_update"
QString GetWorkAudioDir();         // "work_audio"
QString GetHeadImgDir();           // "HeadImg"
QString GetSentryDatabaseDir();    // "sentry_data_base"
QString GetTemplateProjectsDir();  // "template_projects"
QString GetDataFilePath(const QString& name);  // any named subfolder, e.g. "win"

// Under AppLocalDataLocation, never beside the executable.
QString GetAutoBackupDir();        // "auto_backup"
QString GetDocumentsDir();         // not created

void MakeDirIfMissing(const QString& path);

// MD5 of a file as 32 lower-case hex digits; empty if it cannot be read,
// or when `stopped` (asked between blocks) says to stop.
QString GetFileMd5(const QString& path, const std::function<bool()>& stopped = {});
bool IsFileMd5Equal(const QString& path, const QString& md5);

QString AppendSuffix(const QString& name, const QString& suffix);
QString GetAbsoluteDir(const QString& path);
QString GetFileBaseName(const QString& path);
QString GetFileSuffix(const QString& path);
QString GetParentDirName(const QString& path);
QString GetGrandParentDir(const QString& path);
QString GetBaseNameFromPath(const QString& text);
QString GetFileNameFromUrl(const QString& url);
QString GetLastPathSegment(const QString& text);
QString ToNativeSeparators(const QString& path);

// Moves a file to the desktop's trash; false if there is no file or it fails
// (a file that found no usable trash stays where it was).
bool MoveFileToTrash(const QString& path);

// Renames old_path to new_path. With overwrite, an existing target is
// replaced atomically (rename(2)); the target is never deleted first, so a
// failed rename leaves both files as they were.
bool RenameFile(const QString& old_path, const QString& new_path, bool overwrite);

// Copies an imported audio file into the work-audio folder under
// "<md5>.<suffix>" and returns that path; an existing copy of the same size
// is reused. Returns `path` unchanged when no file exists there, and an empty
// string when the copy fails (never the path of a file that does not exist,
// nor of a partial copy: the copy is written through AtomicFileWriter).
// `stopped` (asked between blocks) ends a long read or copy early, as a
// failure. `reason`, when given, receives the AtomicFileWriter reason of a
// failed write.
QString CopyToWorkAudioDir(const QString& path, const std::function<bool()>& stopped = {},
                           QString* reason = nullptr);

// The one careful reader of the files the program finds on the disk (its
// markers, settings, database, templates, queued reports): only a regular
// file is ever opened for reading. The path is first opened as a reference
// that reads nothing (O_PATH) and checked there; the file read is then that
// same file, opened again through its reference without blocking. A FIFO, a
// device or a folder (or a file swapped for one between a look and the open)
// is therefore never opened at all, nothing waits on a FIFO's writer and no
// device is read for ever.
enum class ReadResult { kRead, kNotOpened, kTooLarge, kUnreadable };
// Reads a whole regular file of at most `limit` bytes into `data`. kNotOpened:
// missing, not a regular file, or not openable (no permission); kTooLarge: over
// `limit`, or grown past it while read; kUnreadable: a read failed. `why`,
// when given, receives a short text for a log line on anything but kRead
// ("it is a FIFO", "it is larger than 4194304 bytes (9000000000)", ...).
ReadResult ReadRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* why = nullptr);
// The same rule for a file a library opens by its path itself (QSettings,
// SQLite, QuaZip), asked just before the library gets the path: kRead when
// the path is a regular file of at most `limit` bytes that this process may
// open for reading (it is opened and closed again, nothing is read); else as
// ReadRegularFile answers, with `why`.
ReadResult CheckRegularFile(const QString& path, qint64 limit, QString* why = nullptr);
// What the open descriptor `fd` is when it is not a regular file, in the
// words `why` uses ("it is a FIFO", "it is a folder", ...); empty for a
// regular file. For a file opened otherwise (a lock taken on it).
QString NotRegularReason(int fd);

}  // namespace FileUtils
}  // namespace vynoa
