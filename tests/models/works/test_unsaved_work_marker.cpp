// The unsaved work's marker: its form read strictly and only from a regular
// file, written whole or not at all and off the asking thread (in the order
// asked, stamped with the time asked; a save's own steps in that order too),
// and taken at the next start into the setting the recovery question reads,
// only when the work's backup holds edits the project file does not (an
// older program's marker: when the backup was written after it).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "models/ModelsTestSupport.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UnsavedWorkMarker.h"
#include "models/works/UserWorkCenter.h"
#include "support/FifoGuard.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"
#include "support/SyncCallLog.h"

using namespace vynoa;

namespace {

// Bounds a wait for the marker's job on a busy machine.
constexpr int kWaitMs = 20000;

QDateTime Modified(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// Keeps every thread of Qt's global pool busy while it lives, so that a job
// started meanwhile waits.
class BusyPool {
public:
    BusyPool() : gates_(std::make_shared<Gates>()), threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        // The jobs hold the gates themselves: a job woken by the release
        // may still be inside the semaphore when this pool is gone.
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([gates = gates_] {
                gates->started.release();
                gates->gate.acquire();
                gates->left.release();
            });
        }
        all_started_ = gates_->started.tryAcquire(threads_, kWaitMs);
    }
    ~BusyPool() {
        gates_->gate.release(threads_);
        // Every job has left before the next one is queued.
        gates_->left.tryAcquire(threads_, kWaitMs);
    }
    bool AllBusy() const { return all_started_; }

private:
    struct Gates {
        QSemaphore started;
        QSemaphore gate;
        QSemaphore left;
    };
    std::shared_ptr<Gates> gates_;
    const int threads_;
    bool all_started_ = false;
};

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool SetModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

}  // namespace

class TestUnsavedWorkMarker : public QObject {
    Q_OBJECT

    // A start with a settings store takes the marker: work `id` is offered
    // (stored for the recovery question) or not, and the marker goes.
    void CheckTaken(const QString& marker_path, int id, bool offered) {
        ModelProvider hub;
        QTemporaryDir config;
        hub.Init({test::SettingsIn(config.path())});
        QCOMPARE(UnsavedWorkMarker::TakePending(&hub, marker_path), offered ? id : 0);
        QCOMPARE(hub.GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0), offered ? id : 0);
        QVERIFY(!QFileInfo::exists(marker_path));
        QVERIFY(test::ReleaseProviders(hub));
    }

private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("work_id");
        QTest::newRow("a database id") << QByteArray("work_id=12\n") << 12;
        QTest::newRow("a temporary id") << QByteArray("work_id=2147483647\n") << 2147483647;
        QTest::newRow("negative") << QByteArray("work_id=-3\n") << -3;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("no line end (cut short)") << QByteArray("work_id=12") << 0;
        QTest::newRow("no number") << QByteArray("work_id=\n") << 0;
        QTest::newRow("a blank") << QByteArray("work_id= 12\n") << 0;
        QTest::newRow("a plus sign") << QByteArray("work_id=+12\n") << 0;
        QTest::newRow("out of range") << QByteArray("work_id=2147483648\n") << 0;
        QTest::newRow("other key") << QByteArray("dump_id=12\n") << 0;
        QTest::newRow("second line") << QByteArray("work_id=12\nwork_id=13\n") << 0;
        QTest::newRow("too long") << QByteArray("work_id=") + QByteArray(80, '1') + '\n' << 0;
        QTest::newRow("with its edits") << QByteArray("work_id=12\nsession=99\ngeneration=3\nfile=%2Fa%20b\n") << 12;
        QTest::newRow("with its edits, no file yet") << QByteArray("work_id=12\nsession=99\ngeneration=3\nfile=\n")
                                                     << 12;
        QTest::newRow("edits without the file line") << QByteArray("work_id=12\nsession=99\ngeneration=3\n") << 0;
        QTest::newRow("session 0") << QByteArray("work_id=12\nsession=0\ngeneration=3\nfile=\n") << 0;
        QTest::newRow("a signed generation") << QByteArray("work_id=12\nsession=9\ngeneration=-3\nfile=\n") << 0;
        QTest::newRow("lines out of order") << QByteArray("work_id=12\ngeneration=3\nsession=9\nfile=\n") << 0;
        QTest::newRow("a session past 64 bits")
            << QByteArray("work_id=12\nsession=18446744073709551616\ngeneration=3\nfile=\n") << 0;
    }

    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, work_id);
        QCOMPARE(UnsavedWorkMarker::Parse(bytes), work_id);
    }

    // Written and read back whole, whatever the path holds (a line end, a
    // percent sign, letters beyond ASCII).
    void markRoundTrip() {
        UnsavedWorkMarker::Mark mark;
        mark.work_id = -77;
        mark.edits = {0xfedcba9876543210ULL, 12345};
        mark.file = QStringLiteral("/tmp/歌 100%\nsong.vynp3");
        UnsavedWorkMarker::Mark read;
        QVERIFY(UnsavedWorkMarker::ParseMark(UnsavedWorkMarker::Format(mark), &read));
        QCOMPARE(read.work_id, mark.work_id);
        QCOMPARE(read.edits, mark.edits);
        QCOMPARE(read.file, mark.file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(path, mark));
        QVERIFY(UnsavedWorkMarker::ReadMark(path, &read));
        QCOMPARE(read.file, mark.file);
        QCOMPARE(UnsavedWorkMarker::Read(path), -77);
    }

    void writeReadAndRemove() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(path, 41));
        QCOMPARE(UnsavedWorkMarker::Read(path), 41);
        QVERIFY(UnsavedWorkMarker::Write(path, 42));
        QCOMPARE(UnsavedWorkMarker::Read(path), 42);
        // Only the marker is in the folder: no temporary file stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("unsaved_work.marker")});
        QVERIFY(UnsavedWorkMarker::Write(path, 0));
        QVERIFY(!QFileInfo::exists(path));
        UnsavedWorkMarker::Remove(path);  // gone already: nothing to say
        QCOMPARE(UnsavedWorkMarker::Read(path), 0);
    }

    // Asked for: written by a job of Qt's global pool, never synced on the
    // asking thread, and on the disk name and all (its folder synced).
    void followWritesOffTheAskingThread() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        test::SyncCallLog log;
        UnsavedWorkMarker::Follow(path, 41);
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        QCOMPARE(UnsavedWorkMarker::Read(path), 41);
        QVERIFY2(log.ReplacedDurably(path), qPrintable(log.Describe()));
        UnsavedWorkMarker::Follow(path, 0);
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(log.SyncsOnOwnThread(), 0);
    }

    // Requests made while the pool is busy are done in the order made: the
    // last one decides.
    void followKeepsTheOrder_data() {
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<int>("marked");
        QTest::newRow("marked, then clean") << QList<int>{5, 0} << 0;
        QTest::newRow("clean, then marked") << QList<int>{5, 0, 7} << 7;
        QTest::newRow("another work") << QList<int>{5, 6} << 6;
        QTest::newRow("the same twice") << QList<int>{5, 5} << 5;
    }

    void followKeepsTheOrder() {
        QFETCH(QList<int>, requests);
        QFETCH(int, marked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        UnsavedWorkMarker::Follow(path, 3);  // an earlier marker
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        {
            BusyPool busy;
            QVERIFY(busy.AllBusy());
            for (int id : requests) {
                UnsavedWorkMarker::Follow(path, id);
            }
            QVERIFY(!UnsavedWorkMarker::WaitForWrites(0));
        }
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        QCOMPARE(UnsavedWorkMarker::Read(path), marked);
        QCOMPARE(QFileInfo::exists(path), marked != 0);
    }

    // The marker bears the time it was asked for, not the time its job ran:
    // a backup written in between holds the edits and counts as such.
    void followStampsTheTimeAsked() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        const QString backup = dir.filePath(QStringLiteral("7.vynp3"));
        {
            BusyPool busy;
            QVERIFY(busy.AllBusy());
            UnsavedWorkMarker::Follow(path, 7);
            QVERIFY(WriteAll(backup, "backup"));
            // A stamp taken when the job runs would be later than the
            // backup by this much at least.
            QTest::qWait(50);
        }
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        QCOMPARE(UnsavedWorkMarker::Read(path), 7);
        QVERIFY2(Modified(path) <= Modified(backup),
                 qPrintable(Modified(path).toString(Qt::ISODateWithMs) + " > " +
                            Modified(backup).toString(Qt::ISODateWithMs)));
        QVERIFY(UnsavedWorkMarker::HoldsEditsOf(backup, path));
    }

    // Only a regular file of the marker's size is read; a FIFO there does
    // not hold the caller, and the next start takes it away.
    void readsOnlyARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("too large") << QStringLiteral("large");
    }

    void readsOnlyARegularFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            QVERIFY(WriteAll(path, QByteArray("work_id=12\n") + QByteArray(1 << 20, '\n')));
        }
        int read = -1;
        QVERIFY(test::ReturnsWithoutAWriter(path, [&] { read = UnsavedWorkMarker::Read(path); }));
        QCOMPARE(read, 0);
        if (kind == QLatin1String("folder")) {
            return;
        }
        ModelProvider hub;
        QTemporaryDir config;
        hub.Init({test::SettingsIn(config.path())});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker unreadable"));
        int taken = -1;
        QVERIFY(test::ReturnsWithoutAWriter(path, [&] { taken = UnsavedWorkMarker::TakePending(&hub, path); }));
        QCOMPARE(taken, 0);
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
        QVERIFY(test::ReleaseProviders(hub));
    }

    // A marker that cannot be written leaves the one there was.
    void unwritableKeepsTheOldMarker() {
        if (::geteuid() == 0) {
            QSKIP("a folder's permissions do not stop root");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(path, 7));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker not written"));
        const bool written = UnsavedWorkMarker::Write(path, 8);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(UnsavedWorkMarker::Read(path), 7);
    }

    // The next start: the marker becomes the recovery question's work when
    // the backup holds the edits (written after it), and goes in any case.
    void takePending_data() {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("has_backup");
        QTest::addColumn<int>("backup_age_s");  // seconds the backup is older than the marker
        QTest::addColumn<bool>("offered");
        QTest::newRow("backup after the marker") << QByteArray("work_id=%1\n") << true << -10 << true;
        QTest::newRow("backup at the marker's time") << QByteArray("work_id=%1\n") << true << 0 << true;
        QTest::newRow("backup of an earlier run") << QByteArray("work_id=%1\n") << true << 60 << false;
        QTest::newRow("no backup") << QByteArray("work_id=%1\n") << false << 0 << false;
        QTest::newRow("damaged marker") << QByteArray("work_id=x\n") << true << -10 << false;
    }

    void takePending() {
        QFETCH(QByteArray, marker);
        QFETCH(bool, has_backup);
        QFETCH(int, backup_age_s);
        QFETCH(bool, offered);
        static int next_id = 9100;
        const int id = ++next_id;
        QTemporaryDir dir;
        const QString marker_path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(WriteAll(marker_path, QString::fromLatin1(marker).arg(id).toLatin1()));
        const QDateTime marked = QDateTime::currentDateTime().addSecs(-100);
        QVERIFY(SetModified(marker_path, marked));
        const QString backup = UserWorkCenter::GetAutoBackupPath(id);
        QDir().mkpath(QFileInfo(backup).absolutePath());
        QFile::remove(backup);
        if (has_backup) {
            QVERIFY(WriteAll(backup, "backup"));
            QVERIFY(SetModified(backup, marked.addSecs(-backup_age_s)));
        }

        if (marker.contains('x')) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker unreadable"));
        }
        CheckTaken(marker_path, id, offered);
        QFile::remove(backup);
    }

    // The next start, for a marker of this program: the backup is offered
    // only when it holds edits of the marker's session from its first
    // unsaved edit on, and the file (the work's own, or the one a save was
    // putting in place) does not hold every one of them.
    void takePendingComparesTheBackupWithTheFile_data() {
        QTest::addColumn<quint64>("backup_session");  // 0: an older program's backup
        QTest::addColumn<int>("backup_edits");        // -1: no backup
        QTest::addColumn<quint64>("file_session");
        QTest::addColumn<int>("file_edits");          // -1: no file there
        QTest::addColumn<bool>("names_file");         // the marker names a file
        QTest::addColumn<bool>("offered");
        const quint64 s = 0x1234;  // the marker's session: its first unsaved edit is the 2nd
        const quint64 t = 0x9876;
        QTest::newRow("the backup holds edits the file lacks") << s << 3 << t << 9 << true << true;
        QTest::newRow("a save after the backup landed") << s << 3 << s << 4 << true << false;
        QTest::newRow("a save of the backup's own state") << s << 3 << s << 3 << true << false;
        QTest::newRow("a save before the backup") << s << 3 << s << 2 << true << true;
        QTest::newRow("the save never named the file") << s << 3 << quint64(0) << -1 << true << true;
        QTest::newRow("an older program's file") << s << 3 << quint64(0) << 0 << true << true;
        QTest::newRow("never saved") << s << 3 << quint64(0) << -1 << false << true;
        QTest::newRow("a backup taken before the edits") << s << 1 << t << 9 << true << false;
        QTest::newRow("a backup of an earlier run") << t << 7 << t << 0 << true << false;
        QTest::newRow("an older program's backup") << quint64(0) << 0 << t << 0 << true << false;
        QTest::newRow("no backup") << s << -1 << t << 0 << true << false;
    }

    void takePendingComparesTheBackupWithTheFile() {
        QFETCH(quint64, backup_session);
        QFETCH(int, backup_edits);
        QFETCH(quint64, file_session);
        QFETCH(int, file_edits);
        QFETCH(bool, names_file);
        QFETCH(bool, offered);
        static int next_id = 9300;
        const int id = ++next_id;
        QTemporaryDir dir;
        const QString marker_path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        UnsavedWorkMarker::Mark mark;
        mark.work_id = id;
        mark.edits = {0x1234, 2};
        mark.file = names_file ? song : QString();
        QVERIFY(UnsavedWorkMarker::Write(marker_path, mark));
        const QString backup = UserWorkCenter::GetAutoBackupPath(id);
        QDir().mkpath(QFileInfo(backup).absolutePath());
        QFile::remove(backup);
        const auto write = [](const QString& path, quint64 session, int edits) {
            const auto work = std::make_shared<Work>();
            work->AddTempo(0, 120.0f);
            work->AddBeat(0, 4, 4);
            work->SetEditStamp({session, quint64(edits)});
            return ProjectFileManager().SaveProjectFile(work, path);
        };
        if (backup_edits >= 0) {
            QVERIFY(write(backup, backup_session, backup_edits));
        }
        if (file_edits >= 0) {
            QVERIFY(write(song, file_session, file_edits));
        }
        QCOMPARE(UnsavedWorkMarker::OffersBackup(mark, backup, marker_path), offered);
        CheckTaken(marker_path, id, offered);
        QFile::remove(backup);
    }

    // A save that makes a file the work's own: before the file is put in
    // place the marker of its session names that file; once the file is on
    // the disk the marker goes, unless edits were made since the save's
    // copy. A marker of another session is left alone.
    void saveSteps_data() {
        QTest::addColumn<quint64>("marker_session");
        QTest::addColumn<quint64>("edits_now");  // the work's edits when the save is on the disk
        QTest::addColumn<bool>("renamed");       // the marker names the saved file
        QTest::addColumn<bool>("dropped");
        QTest::newRow("the save holds every edit") << quint64(5) << quint64(4) << true << true;
        QTest::newRow("an edit since the copy") << quint64(5) << quint64(5) << true << false;
        QTest::newRow("another session's marker") << quint64(6) << quint64(4) << false << false;
    }

    void saveSteps() {
        QFETCH(quint64, marker_session);
        QFETCH(quint64, edits_now);
        QFETCH(bool, renamed);
        QFETCH(bool, dropped);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        const QString saved_file = dir.filePath(QStringLiteral("new.vynp3"));
        UnsavedWorkMarker::Mark mark;
        mark.work_id = 31;
        mark.edits = {marker_session, 2};
        QVERIFY(UnsavedWorkMarker::Write(path, mark));
        const EditStamp saved{5, 4};
        test::SyncCallLog log;
        UnsavedWorkMarker::SavingTo(path, saved, saved_file);
        UnsavedWorkMarker::Mark read;
        QVERIFY(UnsavedWorkMarker::ReadMark(path, &read));
        QCOMPARE(read.file, renamed ? saved_file : QString());
        QCOMPARE(read.edits, mark.edits);
        if (renamed) {
            QVERIFY2(log.ReplacedDurably(path), qPrintable(log.Describe()));
        }
        UnsavedWorkMarker::Saved(path, saved, EditStamp{5, edits_now});
        QCOMPARE(QFileInfo::exists(path), !dropped);
    }

    // A save's steps come after the requests made before them, even while
    // every thread of the pool is busy (a request still queued is done by
    // the save's own thread), and never wait for the pool they occupy.
    void saveStepsFollowEarlierRequests() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        UnsavedWorkMarker::Mark mark;
        mark.work_id = 32;
        mark.edits = {8, 1};
        {
            BusyPool busy;
            QVERIFY(busy.AllBusy());
            UnsavedWorkMarker::Follow(path, mark);
            UnsavedWorkMarker::Saved(path, EditStamp{8, 3}, EditStamp{8, 3});
            QVERIFY(!QFileInfo::exists(path));
        }
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        QVERIFY(!QFileInfo::exists(path));
    }

    // Named again for the same session (the work got its row, a save left
    // edits unsaved), the marker keeps its first unsaved edit; for another
    // session it starts anew.
    void followKeepsTheFirstUnsavedEdit_data() {
        QTest::addColumn<bool>("one_batch");  // both requests done by one job
        QTest::newRow("one after the other") << false;
        QTest::newRow("in one batch") << true;
    }

    void followKeepsTheFirstUnsavedEdit() {
        QFETCH(bool, one_batch);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        UnsavedWorkMarker::Mark mark;
        mark.work_id = 33;
        mark.edits = {8, 2};
        {
            std::unique_ptr<BusyPool> busy;
            if (one_batch) {
                busy = std::make_unique<BusyPool>();
                QVERIFY(busy->AllBusy());
            }
            UnsavedWorkMarker::Follow(path, mark);
            if (!one_batch) {
                QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
            }
            mark.work_id = 34;
            mark.edits = {8, 6};
            UnsavedWorkMarker::Follow(path, mark);
        }
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        UnsavedWorkMarker::Mark read;
        QVERIFY(UnsavedWorkMarker::ReadMark(path, &read));
        QCOMPARE(read.work_id, 34);
        QCOMPARE(read.edits, (EditStamp{8, 2}));
        mark.edits = {9, 6};
        UnsavedWorkMarker::Follow(path, mark);
        QVERIFY(UnsavedWorkMarker::WaitForWrites(kWaitMs));
        QVERIFY(UnsavedWorkMarker::ReadMark(path, &read));
        QCOMPARE(read.edits, (EditStamp{9, 6}));
    }

    // Without a settings store the marker waits for the next start.
    void takePendingWithoutSettingsKeepsIt() {
        QTemporaryDir dir;
        const QString marker_path = dir.filePath(QStringLiteral("unsaved_work.marker"));
        QVERIFY(UnsavedWorkMarker::Write(marker_path, 5));
        ModelProvider hub;
        QCOMPARE(UnsavedWorkMarker::TakePending(&hub, marker_path), 0);
        QCOMPARE(UnsavedWorkMarker::Read(marker_path), 5);
    }
};

QTEST_GUILESS_MAIN(TestUnsavedWorkMarker)
#include "test_unsaved_work_marker.moc"
