// Every writer of the user's files on a full disk: the failure is reported,
// the files that were there keep their bytes and no temporary file is left;
// and with room, each file is on the disk when the write returns.
// The disk is "full" through a file-size limit (FileSizeLimit): a limit of 0
// fails the first write; a small one lets part of the file be written, and
// with a small file that part stays in a write buffer until the file is
// closed, which is where a save once failed unseen and left an empty file.
#include <QtTest>

#include <QDirIterator>
#include <QMap>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

#include "app/FileAssociationWriter.h"
#include "common/AtomicFileWriter.h"
#include "common/FileUtils.h"
#include "media/codec/FFmpegAudioEncoder.h"
#include "midi/works/MidiExport.h"
#include "models/diagnostics/ReportStore.h"
#include "models/settings/LocalProvider.h"
#include "Vynoa_lib/project/ProjectFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/SyncCallLog.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

// Every file under `folder` (hidden ones too) with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), test::ReadBytes(path));
    }
    return files;
}

// A small work (one singing track, one pattern with a note): its project
// file is a few hundred bytes.
std::shared_ptr<Work> SmallWork() {
    const std::string bytes = test::ValidModel().SerializeAsString();
    WorksParseError error;
    return ProjectFileManager().LoadProjectData(QByteArray(bytes.data(), qsizetype(bytes.size())),
                                                QStringLiteral("small.vynp3"), &error);
}

// The imported audio file the copy is made of (outside the work-audio
// folder).
QString AudioSource() {
    return QDir(FileUtils::GetAppDataDir()).filePath(QStringLiteral("imported.wav"));
}

// The setting the settings rows write, and what QSettings writes first for
// it: its group, sorted before the earlier file's "[earlier]", and its line.
constexpr int kSettingBytes = 3000;
constexpr char kSettingLineStart[] = "[app_setting]\napp_setting_name=";

// One writer: what it writes into `folder` (made empty for it), and the
// files it replaces, put there first with other bytes.
struct Writer {
    std::function<QString(const QString& dir)> folder;
    std::function<QStringList(const QString& folder)> earlier_files;
    std::function<bool(const QString& folder)> write;
    // The limits that let a part through: less than the writer's file.
    QList<int> parts = {20};
    // Replaces its files through AtomicFileWriter or media::FileSync:
    // synced, renamed, the folder synced.
    bool durable = true;
    // One writer kept for every write into a folder, as the program keeps
    // it (the settings store); empty when each write stands alone.
    std::function<std::function<bool()>(const QString& folder)> keep;
};

// Three seconds of a tone as the export's blocks: planar stereo floats.
bool EncodeTone(const QString& path) {
    constexpr int kRate = 44100;
    constexpr int kBlock = 4410;
    constexpr int kBlocks = 30;
    media::FFmpegAudioEncoder encoder;
    if (!encoder.open(path.toStdString(), {2, kRate, audio::kSampleFloatPlanar}, {2, kRate, audio::kSampleS16})) {
        return false;
    }
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    for (int block = 0; block < kBlocks; ++block) {
        for (int i = 0; i < kBlock; ++i) {
            left[size_t(i)] = right[size_t(i)] = 0.5f * std::sin(0.0627f * float(block * kBlock + i));
        }
        const float* channels[] = {left.data(), right.data()};
        if (encoder.write(channels, kBlock, block + 1 == kBlocks) < 0) {
            break;
        }
    }
    return encoder.close();
}

QMap<QString, Writer> Writers() {
    const auto in_dir = [](const QString& dir) { return dir; };
    QMap<QString, Writer> writers;
    writers.insert(QStringLiteral("atomic writer"),
                   {in_dir, [](const QString& f) { return QStringList{f + "/notes.txt"}; },
                    [](const QString& f) {
                        return AtomicFileWriter::WriteWhole(f + "/notes.txt", QByteArray(2000, 'n'));
                    }});
    writers.insert(QStringLiteral("project save"),
                   {in_dir, [](const QString& f) { return QStringList{f + "/song.vynp3"}; },
                    [](const QString& f) {
                        const std::shared_ptr<Work> work = SmallWork();
                        return work && ProjectFileManager().SaveProjectFile(work, f + "/song.vynp3");
                    }});
    writers.insert(QStringLiteral("MIDI export"),
                   {in_dir, [](const QString& f) { return QStringList{f + "/song.mid"}; },
                    [](const QString& f) {
                        const std::shared_ptr<Work> work = SmallWork();
                        return work && ExportMidiFile(*work, f + "/song.mid");
                    }});
    writers.insert(QStringLiteral("report store"),
                   {in_dir, [](const QString&) { return QStringList(); },
                    [](const QString& f) { return ReportStore(f).Add(QByteArray(3000, 'e')); }});
    writers.insert(QStringLiteral("desktop entry"),
                   {in_dir,
                    [](const QString& f) {
                        return QStringList{FileAssociationWriter::DesktopEntryPath(f),
                                           FileAssociationWriter::MimePackagePath(f),
                                           FileAssociationWriter::IconPath(f)};
                    },
                    [](const QString& f) { return FileAssociationWriter::Write(f, QStringLiteral("/usr/bin/vynoa")); }});
    // A changed setting: QSettings writes the file, checked afterwards.
    // QSettings first writes a lock file of about 100 bytes, and stops when
    // that fails: the parts let through are more than that. The second part
    // ends where the new setting's line ends: the cut file ends with a line
    // end and lacks only the earlier file's group.
    writers.insert(QStringLiteral("settings"),
                   {in_dir, [](const QString& f) { return QStringList{f + "/setting.ini"}; },
                    [](const QString& f) {
                        return LocalProvider(f).SetValue("app_setting", "app_setting_name",
                                                         QString(kSettingBytes, 'v'));
                    },
                    {1000, int(sizeof kSettingLineStart) - 1 + kSettingBytes + 1}, true,
                    [](const QString& f) -> std::function<bool()> {
                        auto store = std::make_shared<LocalProvider>(f);
                        auto round = std::make_shared<int>(0);
                        return [store, round] {
                            const QChar letter(u'a' + (*round)++ % 26);
                            return store->SetValue("app_setting", "app_setting_name", QString(kSettingBytes, letter));
                        };
                    }});
    // The audio export's encoder, as each file of an export.
    writers.insert(QStringLiteral("audio export"),
                   {in_dir, [](const QString& f) { return QStringList{f + "/song.wav"}; },
                    [](const QString& f) { return EncodeTone(f + "/song.wav"); }});
    // The imported audio's copy goes to the data folder's work-audio folder,
    // under a name of its own: nothing is there before.
    writers.insert(QStringLiteral("audio copy"),
                   {[](const QString&) {
                        QDir(FileUtils::GetWorkAudioDir()).removeRecursively();
                        return test::WriteBytes(AudioSource(), QByteArray(3000, 'a')) ? FileUtils::GetWorkAudioDir()
                                                                                      : QString();
                    },
                    [](const QString&) { return QStringList(); },
                    [](const QString&) { return !FileUtils::CopyToWorkAudioDir(AudioSource()).isEmpty(); }});
    return writers;
}

// Makes the writer's folder in `dir` and puts its earlier files there, each
// holding `earlier` (and its own path, with `named`). The folder; empty when
// that failed.
QString PrepareFolder(const Writer& w, const QString& dir, const QByteArray& earlier, bool named) {
    const QString folder = w.folder(dir);
    for (const QString& path : w.earlier_files(folder)) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            !test::WriteBytes(path, named ? earlier + "bytes=" + path.toUtf8() + "\n" : earlier)) {
            return QString();
        }
    }
    return folder;
}

}  // namespace

class TestWriteFailures : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsEarlierFiles_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("limit");
        const QMap<QString, Writer> writers = Writers();
        for (auto it = writers.cbegin(); it != writers.cend(); ++it) {
            QTest::addRow("%s, nothing fits", qPrintable(it.key())) << it.key() << 0;
            for (int part : it.value().parts) {
                QTest::addRow("%s, %d bytes fit", qPrintable(it.key()), part) << it.key() << part;
            }
        }
    }

    // Then, with room again, the same writer writes: the failure was that
    // write's alone. Three writes that must land.
    void fullDiskKeepsEarlierFiles() {
        QFETCH(QString, writer);
        QFETCH(int, limit);
        const Writer w = Writers().value(writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = PrepareFolder(w, dir.path(), "[earlier]\n", true);
        QVERIFY(!folder.isEmpty());
        const QMap<QString, QByteArray> before = Snapshot(folder);
        const std::function<bool()> write = w.keep ? w.keep(folder) : [&w, folder] { return w.write(folder); };

        test::FileSizeLimit full(static_cast<rlim_t>(limit));
        QVERIFY(full.ok());
        const bool written = write();
        full.restore();

        QVERIFY2(!written, "a write that failed was reported as done");
        const QMap<QString, QByteArray> after = Snapshot(folder);
        QCOMPARE(after.keys(), before.keys());  // nothing new, no temporary file
        QCOMPARE(after, before);

        for (int round = 1; round <= 3; ++round) {
            QVERIFY2(write(), qPrintable(QStringLiteral("write %1 with room again").arg(round)));
            const QMap<QString, QByteArray> again = Snapshot(folder);
            QVERIFY(!again.isEmpty());
            for (auto it = again.cbegin(); it != again.cend(); ++it) {
                QVERIFY2(!it.value().isEmpty() && it.value() != before.value(it.key()), qPrintable(it.key()));
            }
        }
    }

    // The same writers with room enough: each writes its files, whole and
    // on the disk, name and all.
    void writesWithRoom_data() {
        QTest::addColumn<QString>("writer");
        for (const QString& name : Writers().keys()) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    void writesWithRoom() {
        QFETCH(QString, writer);
        const Writer w = Writers().value(writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = PrepareFolder(w, dir.path(), "[earlier]\n", false);
        QVERIFY(!folder.isEmpty());
        test::SyncCallLog log;
        QVERIFY(w.write(folder));
        const QMap<QString, QByteArray> after = Snapshot(folder);
        QVERIFY(!after.isEmpty());
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty() && it.value() != "[earlier]\n", qPrintable(it.key()));
            // Took its name as a synced file, its folder synced after: a
            // power cut right after the write brings back the new file.
            QVERIFY2(!w.durable || log.ReplacedDurably(QDir(folder).filePath(it.key())),
                     qPrintable(it.key() + "\n" + log.Describe()));
        }
    }

    // What the user is told: the system's reason in the program's language.
    void reasonsForTheUser_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("no space") << ENOSPC << QStringLiteral("磁盘空间不足");
        QTest::newRow("file size limit") << EFBIG << QStringLiteral("文件超过系统允许的大小");
        QTest::newRow("no permission") << EACCES << QStringLiteral("没有写入权限");
        QTest::newRow("read-only disk") << EROFS << QStringLiteral("磁盘为只读");
        QTest::newRow("none") << 0 << QString();
    }

    void reasonsForTheUser() {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(AtomicFileWriter::ReasonText(error), text);
    }

    // The reason reaches the caller: a file-size limit, and a folder the
    // user may not write into.
    void saveGivesTheReason() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::shared_ptr<Work> work = SmallWork();
        QVERIFY(work);
        QString reason;
        {
            test::FileSizeLimit full(0);
            QVERIFY(!ProjectFileManager().SaveProjectFile(work, dir.filePath("song.vynp3"), nullptr, &reason));
        }
        QCOMPARE(reason, QStringLiteral("文件超过系统允许的大小"));

        if (::geteuid() != 0) {  // root writes anywhere
            const QString locked = dir.filePath("locked");
            QVERIFY(QDir().mkpath(locked));
            QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            reason.clear();
            QVERIFY(!ProjectFileManager().SaveProjectFile(work, locked + "/song.vynp3", nullptr, &reason));
            QCOMPARE(reason, QStringLiteral("没有写入权限"));
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        reason.clear();
        QVERIFY(!ProjectFileManager().SaveProjectFile(work, dir.filePath("missing/song.vynp3"), nullptr, &reason));
        QCOMPARE(reason, QStringLiteral("文件夹不存在"));
    }
};

QTEST_GUILESS_MAIN(TestWriteFailures)
#include "test_write_failures.moc"
