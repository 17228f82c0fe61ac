/*
 * Checks the file helpers against real folders and files: where the program's data lives, how
 * paths are taken apart, and how files are hashed, renamed, trashed, read and copied. Slots that
 * need scratch files make them in temporary folders, but the data folder, the trash and the
 * portable marker beside the executable are shared by the whole run. Slots that put something in
 * the way there take it out again, because later slots look up the same places. The path helpers
 * and the careful reader are driven by tables, one row for each case.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "common/FileUtils.h"
#include "support/FifoGuard.h"
#include "support/NoPermissionOverride.h"

using namespace vynoa;

namespace {

// QVERIFY and QCOMPARE return only from this helper. A failed write marks the test as failed, but
// the calling slot goes on with its next line.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened and an empty one both give empty bytes, so callers compare with
// content that is not empty.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts a thing of `kind` at `path` (in a folder of the test's own) for the
// careful reader; `limit` is the reader's.
bool MakeThing(const QString& kind, const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    // The text is 8 bytes long, which the write must report in full. The file is closed before
    // chmod takes away its permission bits, since the content has to be written while the file can
    // still be opened.
    if (kind == "file" || kind == "unreadable") {
        QFile f(path);
        const bool made = f.open(QIODevice::WriteOnly) && f.write("[a]\nb=1\n") == 8;
        f.close();
        return made && (kind == "file" || ::chmod(name.constData(), 0) == 0);
    }
    if (kind == "fifo") {
        return ::mkfifo(name.constData(), 0600) == 0;
    }
    // The FIFO lies beside the link under the name `path` + ".fifo"; carefulReader builds the same
    // name again, so the two must change together.
    if (kind == "link to a fifo") {
        return ::mkfifo((name + ".fifo").constData(), 0600) == 0 && QFile::link(path + ".fifo", path);
    }
    if (kind == "folder") {
        return QDir().mkpath(path);
    }
    // Reading /dev/zero never reaches an end, so a reader that waits for the end of the file would
    // not return.
    if (kind == "device") {
        return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    // One byte over the limit is the smallest size that must be refused: 4097 bytes for a limit of
    // 4096.
    if (kind == "huge") {
        // Sparse: a large file that costs no room.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(limit + 1);
    }
    // "missing" needs nothing made. An unknown kind gives false, so a misspelt table row fails
    // instead of passing as a missing file.
    return kind == "missing";
}

}  // namespace

class TestFileUtils : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Qt builds the application's data folder from these two names, so they are set before a
        // slot asks for a path, and dataFolderAndSubfolders expects them at the end of it.
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrine"));
        QCoreApplication::setApplicationName(QStringLiteral("Vynoa3"));
        // CTest points HOME and the XDG folders into the build tree; never
        // let this test write into a real home folder.
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_DATA_HOME"));
        // A marker left by a run that stopped halfway would switch on portable mode and move the
        // folders the next slot checks.
        QFile::remove(QDir(FileUtils::GetAppDir()).filePath("portable"));
    }

    void dataFolderAndSubfolders() {
        const QString data = FileUtils::GetAppDataDir();
        QVERIFY(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(data.endsWith("Kestrine/Vynoa3"));
        // Building this list calls each getter, and the loop below then expects a folder at each
        // returned path, so a getter has to leave its folder in place as well as name it.
        const QList<QPair<QString, QString>> subs{
            {FileUtils::GetConfigDir(), "Config"},
            {FileUtils::GetDatabaseDir(), "db"},
            {FileUtils::GetAboutDir(), "about"},
            {FileUtils::GetAppUpdateDir(), "app_update"},
            {FileUtils::GetWorkAudioDir(), "work_audio"},
            {FileUtils::GetHeadImgDir(), "HeadImg"},
            {FileUtils::GetSentryDatabaseDir(), "sentry_data_base"},
            {FileUtils::GetTemplateProjectsDir(), "template_projects"},
            {FileUtils::GetDataFilePath("win"), "win"},
        };
        for (const auto& [path, name] : subs) {
            QCOMPARE(path, data + "/" + name);
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        }
        // Compared with Qt's own location instead of `data`, because the backup folder must not
        // follow the data folder into portable mode.
        const QString backup = FileUtils::GetAutoBackupDir();
        QCOMPARE(backup, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                             "/auto_backup");
        QVERIFY(QFileInfo(backup).isDir());
    }

    void portableModeFollowsMarkerFile() {
        const QString marker = QDir(FileUtils::GetAppDir()).filePath("portable");
        const QString backup_before = FileUtils::GetAutoBackupDir();
        // An empty marker is enough: its presence decides, not its content.
        WriteFile(marker, {});
        QVERIFY(IsPortableMode());
        QCOMPARE(FileUtils::GetAppDataDir(), FileUtils::GetAppDir());
        QCOMPARE(FileUtils::GetConfigDir(), FileUtils::GetAppDir() + "/Config");
        // Backups never move beside the executable.
        QCOMPARE(FileUtils::GetAutoBackupDir(), backup_before);
        QVERIFY(QFile::remove(marker));
        // The mode must change back as soon as the marker is gone, so the answer may not be
        // remembered from the first call.
        QVERIFY(!IsPortableMode());
        QVERIFY(FileUtils::GetConfigDir() != FileUtils::GetAppDir() + "/Config");
        // GetConfigDir made this folder beside the executable while the marker was there. rmdir
        // removes it only when it is empty.
        QDir(FileUtils::GetAppDir()).rmdir("Config");
    }

    void pathHelpers_data() {
        // The function name selects the call in pathHelpers. Column `b` is used by AppendSuffix
        // alone and stays empty in the other rows.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("suffix kept case-insensitively") << "AppendSuffix" << "song.WAV" << "wav" << "song.WAV";
        QTest::newRow("suffix appended") << "AppendSuffix" << "song" << "wav" << "song.wav";
        QTest::newRow("empty suffix") << "AppendSuffix" << "song" << "" << "song";
        QTest::newRow("empty name") << "AppendSuffix" << "" << "wav" << "";
        QTest::newRow("base name, last suffix only") << "GetFileBaseName" << "a/b/name.tar.gz" << "" << "name.tar";
        QTest::newRow("base name without dot") << "GetFileBaseName" << "a/b/name" << "" << "name";
        QTest::newRow("suffix") << "GetFileSuffix" << "a/b/name.tar.gz" << "" << "gz";
        // The only dot is in the folder name, so the search for a suffix must not reach back past
        // the last slash: "C:/x.y/song" gives "song".
        QTest::newRow("from path, dot in folder") << "GetBaseNameFromPath" << "C:/x.y/song" << "" << "song";
        QTest::newRow("from path") << "GetBaseNameFromPath" << "C:/music/song.mp3" << "" << "song";
        // Without a slash, or with nothing after the last one, this helper hands its input back
        // whole, suffix included.
        QTest::newRow("from path, no slash") << "GetBaseNameFromPath" << "song.mp3" << "" << "song.mp3";
        QTest::newRow("from path, trailing slash") << "GetBaseNameFromPath" << "C:/music/" << "" << "C:/music/";
        QTest::newRow("url file") << "GetFileNameFromUrl" << "https://h/a/pkg.exe" << "" << "pkg.exe";
        // The two URL helpers differ here: with nothing after the last slash GetFileNameFromUrl
        // returns the whole address, while GetLastPathSegment returns an empty string.
        QTest::newRow("url trailing slash") << "GetFileNameFromUrl" << "https://h/a/" << "" << "https://h/a/";
        QTest::newRow("segment") << "GetLastPathSegment" << "https://h/a/img.png" << "" << "img.png";
        QTest::newRow("segment trailing slash") << "GetLastPathSegment" << "https://h/a/" << "" << "";
        QTest::newRow("segment no slash") << "GetLastPathSegment" << "img.png" << "" << "img.png";
        QTest::newRow("parent name") << "GetParentDirName" << "/x/tracks/a.wav" << "" << "tracks";
        QTest::newRow("grand parent") << "GetGrandParentDir" << "/x/tracks/a.wav" << "" << "/x";
    }
    void pathHelpers() {
        QFETCH(QString, function);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        QString got;
        if (function == "AppendSuffix") got = FileUtils::AppendSuffix(a, b);
        else if (function == "GetFileBaseName") got = FileUtils::GetFileBaseName(a);
        else if (function == "GetFileSuffix") got = FileUtils::GetFileSuffix(a);
        else if (function == "GetBaseNameFromPath") got = FileUtils::GetBaseNameFromPath(a);
        else if (function == "GetFileNameFromUrl") got = FileUtils::GetFileNameFromUrl(a);
        else if (function == "GetLastPathSegment") got = FileUtils::GetLastPathSegment(a);
        else if (function == "GetParentDirName") got = FileUtils::GetParentDirName(a);
        else if (function == "GetGrandParentDir") got = FileUtils::GetGrandParentDir(a);
        else QFAIL("unknown function");
        QCOMPARE(got, expected);
    }

    void md5() {
        QTemporaryDir dir;
        const QString empty = dir.filePath("empty");
        WriteFile(empty, {});
        // This is the well-known MD5 of no bytes at all, so an empty file has a digest, unlike a
        // missing one.
        QCOMPARE(FileUtils::GetFileMd5(empty), QString("d41d8cd98f00b204e9800998ecf8427e"));
        // Larger than one 10240-byte block, not a multiple of it.
        const QByteArray big(25000, 'x');
        const QString big_path = dir.filePath("big");
        WriteFile(big_path, big);
        const QString expected = QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex();
        QCOMPARE(FileUtils::GetFileMd5(big_path), expected);
        QVERIFY(FileUtils::IsFileMd5Equal(big_path, expected));
        // Digests are compared as lower-case hex text, so the same digest in capitals does not
        // match.
        QVERIFY(!FileUtils::IsFileMd5Equal(big_path, expected.toUpper()));
        QCOMPARE(FileUtils::GetFileMd5(dir.filePath("missing")), QString());
        // A missing file gives an empty digest, yet it must not count as equal to an empty
        // expected one.
        QVERIFY(!FileUtils::IsFileMd5Equal(dir.filePath("missing"), QString()));
    }

    void renameFile() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.vynp3"), b = dir.filePath("b.vynp3");
        WriteFile(a, "new");
        WriteFile(b, "old");
        // The last argument permits replacing an existing target. Without it the call fails and
        // the target keeps its content.
        QVERIFY(!FileUtils::RenameFile(a, b, false));
        QCOMPARE(ReadFile(b), QByteArray("old"));
        QVERIFY(FileUtils::RenameFile(a, b, true));
        QCOMPARE(ReadFile(b), QByteArray("new"));
        QVERIFY(!QFile::exists(a));
        // A failing rename must not have deleted the target first.
        QVERIFY(!FileUtils::RenameFile(dir.filePath("missing"), b, true));
        QCOMPARE(ReadFile(b), QByteArray("new"));
    }

    // Into the home trash, also for an account whose data folder does not
    // exist yet.
    void moveToTrash() {
        // Made in the home folder because a temporary folder may be on another file system, and a
        // file trashed there need not end up in the home trash looked at below.
        QTemporaryDir dir(QDir::home().filePath(QStringLiteral("trash-XXXXXX")));
        const QString data_dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Takes away the whole data folder, the program's own subfolders included, to stand for a
        // new account. This relies on the environment pointing into the build tree.
        QDir(data_dir).removeRecursively();
        QVERIFY(!FileUtils::MoveFileToTrash(dir.filePath("missing")));
        const QString f = dir.filePath("gone.vynp3");
        WriteFile(f, "x");
        QVERIFY(FileUtils::MoveFileToTrash(f));
        QVERIFY(!QFile::exists(f));
        QCOMPARE(ReadFile(QDir(data_dir).filePath(QStringLiteral("Trash/files/gone.vynp3"))), QByteArray("x"));
    }

    // With a regular file where the home trash folder belongs there is no
    // trash to use: the file stays where it was and the move fails, instead
    // of landing in a "files" folder below the working folder.
    void moveToTrashWithoutTrash() {
        QTemporaryDir dir(QDir::home().filePath(QStringLiteral("trash-XXXXXX")));
        const QString data_dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(QDir().mkpath(data_dir));
        const QString trash = QDir(data_dir).filePath(QStringLiteral("Trash"));
        QDir(trash).removeRecursively();
        WriteFile(trash, "not a folder");
        // A fresh working folder makes a stray "files" or "info" folder easy to tell from anything
        // that was there before.
        QTemporaryDir work_dir;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work_dir.path()));
        const QString f = dir.filePath("kept.vynp3");
        WriteFile(f, "x");
        const bool moved = FileUtils::MoveFileToTrash(f);
        // The working folder and the trash path are put back before the checks, since a failing
        // QVERIFY leaves the slot at once and later slots would inherit both.
        QDir::setCurrent(cwd);
        QFile::remove(trash);
        QVERIFY(!moved);
        QCOMPARE(ReadFile(f), QByteArray("x"));
        QVERIFY(!QFileInfo::exists(QDir(work_dir.path()).filePath(QStringLiteral("files/kept.vynp3"))));
        QVERIFY(!QFileInfo::exists(QDir(work_dir.path()).filePath(QStringLiteral("info/kept.vynp3.trashinfo"))));
    }

    // The careful reader and its check over what may lie where the program
    // expects one of its files: only a regular file within the limit is
    // opened, nothing blocks (a FIFO without a writer) or runs for ever (a
    // device), and the log line's text says what was found.
    void carefulReader_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");  // FileUtils::ReadResult
        QTest::addColumn<QString>("why");
        QTest::newRow("regular file") << "file" << int(FileUtils::ReadResult::kRead) << "";
        QTest::newRow("missing") << "missing" << int(FileUtils::ReadResult::kNotOpened) << "it does not exist";
        QTest::newRow("FIFO") << "fifo" << int(FileUtils::ReadResult::kNotOpened) << "it is a FIFO";
        QTest::newRow("link to a FIFO") << "link to a fifo" << int(FileUtils::ReadResult::kNotOpened)
                                        << "it is a FIFO";
        QTest::newRow("folder") << "folder" << int(FileUtils::ReadResult::kNotOpened) << "it is a folder";
        QTest::newRow("device") << "device" << int(FileUtils::ReadResult::kNotOpened) << "it is a device";
        QTest::newRow("huge") << "huge" << int(FileUtils::ReadResult::kTooLarge) << "it is larger than 4096 bytes";
        QTest::newRow("unreadable") << "unreadable" << int(FileUtils::ReadResult::kNotOpened)
                                    << "it cannot be opened: Permission denied";
    }

    void carefulReader() {
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(QString, why);
        // The table's text "larger than 4096 bytes" contains this number, so the two must change
        // together.
        constexpr qint64 kLimit = 4096;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("thing"));
        QVERIFY(MakeThing(kind, path, kLimit));
        const QString fifo = kind == "link to a fifo" ? path + ".fifo" : path;
        // Reading and checking must agree on the result and on the text for the same thing.
        for (const bool read : {true, false}) {
            FileUtils::ReadResult got = FileUtils::ReadResult::kRead;
            // Starts out filled so that a refused read is seen to clear the buffer instead of
            // leaving old bytes in it.
            QByteArray data("left over");
            QString said;
            // Without root's override of the permission bits, on a thread of
            // its own: a call that blocked fails the row instead of hanging it.
            const bool returned = test::ReturnsWithoutAWriter(fifo, [&] {
                std::thread([&] {
                    test::DropPermissionOverride();
                    got = read ? FileUtils::ReadRegularFile(path, kLimit, &data, &said)
                               : FileUtils::CheckRegularFile(path, kLimit, &said);
                }).join();
            });
            // Checked first, because the values below mean nothing unless the call came back.
            QVERIFY2(returned, read ? "the read blocked" : "the check blocked");
            QCOMPARE(int(got), result);
            // The text must start with the expected reason, so more may follow it. An empty reason
            // needs its own test, since each string starts with an empty one.
            QVERIFY2(why.isEmpty() ? said.isEmpty() : said.startsWith(why), qPrintable(said));
            if (read) {
                QCOMPARE(data, got == FileUtils::ReadResult::kRead ? QByteArray("[a]\nb=1\n") : QByteArray());
            }
        }
    }

    void copyToWorkAudioDir() {
        QTemporaryDir dir;
        const QString a = dir.filePath("A.MP3"), b = dir.filePath("b.mp3"), c = dir.filePath("c.mp3");
        WriteFile(a, "same bytes");
        WriteFile(b, "same bytes");
        WriteFile(c, "same bytes");
        const QString md5 = FileUtils::GetFileMd5(a);
        const QString copy_a = FileUtils::CopyToWorkAudioDir(a);
        const QString copy_b = FileUtils::CopyToWorkAudioDir(b);
        // The copy is named by the content's MD5 plus the source's suffix with its case kept, so
        // equal bytes in "A.MP3" and "b.mp3" give two copies, while "c.mp3" shares the second.
        QCOMPARE(copy_a, FileUtils::GetWorkAudioDir() + "/" + md5 + ".MP3");
        QCOMPARE(copy_b, FileUtils::GetWorkAudioDir() + "/" + md5 + ".mp3");
        QCOMPARE(ReadFile(copy_b), QByteArray("same bytes"));
        QCOMPARE(FileUtils::CopyToWorkAudioDir(c), copy_b);  // shared copy
        // A copy cut short (an earlier write on a full disk) is made again.
        WriteFile(copy_b, "same");
        QCOMPARE(FileUtils::CopyToWorkAudioDir(c), copy_b);
        QCOMPARE(ReadFile(copy_b), QByteArray("same bytes"));
        const QString missing = dir.filePath("missing.wav");
        // A source that does not exist comes back as its own path, while a copy that fails below
        // gives an empty string and a reason.
        QCOMPARE(FileUtils::CopyToWorkAudioDir(missing), missing);

        // A copy that cannot be made is reported, not returned as a path.
        WriteFile(dir.filePath("d.wav"), "other bytes");
        const QString work_audio = FileUtils::GetWorkAudioDir();
        QVERIFY(QDir(work_audio).removeRecursively());
        // A regular file under the folder's name keeps the folder from being made again, so the
        // copy has nowhere to go.
        WriteFile(work_audio, "a file where the folder should be");
        QString reason;
        QCOMPARE(FileUtils::CopyToWorkAudioDir(dir.filePath("d.wav"), {}, &reason), QString());
        QCOMPARE(reason, QStringLiteral("文件夹不存在"));
        QVERIFY(QFile::remove(work_audio));
    }
};

QTEST_GUILESS_MAIN(TestFileUtils)
#include "test_file_utils.moc"
