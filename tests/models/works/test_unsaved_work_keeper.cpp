// The owner of unsaved work, against real files in a folder of its own: what
// the next start offers after a kill at any moment of its events (each step
// of a row is followed by a start on a copy of the folder as a kill would
// leave it), what the start makes of the marker, the list and an older
// program's question, and that its writes leave the asking thread at once, in
// the order asked.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <sys/stat.h>

#include "models/ModelsTestSupport.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/module/ThreadHandOff.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UnsavedWorkKeeper.h"
#include "models/works/UnsavedWorkMarker.h"
#include "support/FifoGuard.h"
#include "support/SyncCallLog.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

// Bounds a wait for the writer on a busy machine.
constexpr int kWaitMs = 20000;
// The work of the rows.
constexpr int kWork = 5;

// What the pool's jobs are handed over by (for the thread sanitizer).
const int kHandOff = 0;

// Keeps every thread of Qt's global pool busy while it lives, so that a job
// started meanwhile waits.
class BusyPool {
public:
    BusyPool() : gates_(std::make_shared<Gates>()), threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        // The jobs hold the gates themselves: a job woken by the release
        // may still be inside the semaphore when this pool is gone.
        for (int i = 0; i < threads_; ++i) {
            QRunnable* job = QRunnable::create([gates = gates_] {
                ThreadHandOff::Take(&kHandOff);
                gates->started.release();
                gates->gate.acquire();
                gates->left.release();
            });
            ThreadHandOff::Give(&kHandOff);
            QThreadPool::globalInstance()->start(job);
        }
        all_started_ = gates_->started.tryAcquire(threads_, kWaitMs);
    }
    ~BusyPool() {
        gates_->gate.release(threads_);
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

// "7/3": session 7 after 3 edits.
EditStamp Stamp(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    return {parts.value(0).toULongLong(), parts.value(1).toULongLong()};
}

bool WriteStamped(const QString& path, const EditStamp& stamp) {
    const auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->SetEditStamp(stamp);
    return ProjectFileManager().SaveProjectFile(work, path);
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool SetModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

QString Ids(const QList<int>& ids) {
    QStringList texts;
    for (int id : ids) {
        texts << QString::number(id);
    }
    return texts.join(QLatin1Char(','));
}

// What a start offers from the files of `folder` as they are now (copied:
// the start changes them).
QString OfferedAfterAKill(const QString& folder) {
    QTemporaryDir copy;
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile::copy(file, copy.filePath(QFileInfo(file).fileName()));
        // The older marker's form compares file times.
        SetModified(copy.filePath(QFileInfo(file).fileName()), QFileInfo(file).lastModified());
    }
    UnsavedWorkKeeper next(copy.path());
    return Ids(next.TakePending());
}

}  // namespace

class TestUnsavedWorkKeeper : public QObject {
    Q_OBJECT

private slots:
    // One work (listed, with its file) through the events of the keeper's
    // table. A step is followed by "=>" and what a start after a kill at that
    // moment offers. Steps:
    //   backup S/G, file S/G, marker S/G [nofile]   the files a run left
    //   start                         a new run takes them (a new keeper)
    //   restore S [nofile]            "确定": opened in session S, the file took
    //                                 the backup or not
    //   mark S/G, clean               the editor: unsaved edits from S/G on, none
    //   backed S/G, refused S/G       a backup of that state allowed and written,
    //                                 or not allowed
    //   saving S/G, landed S/G, saved S/G   a save: begun, its file in place, done
    //   close S, giveup, decline      another work opened, "不保存" at the end, "取消"
    void killAtAnyMoment_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("unsaved, backed up, saved") << QStringList{
            "file 1/0 => ",       "start => ",          "mark 2/1 => ",       "backed 2/1 => 5",
            "mark 2/3 => 5",      "saving 2/3 => 5",    "landed 2/3 => ",     "saved 2/3 => ",
            "backed 2/4 => 5",    "clean => ",
        };
        QTest::newRow("unsaved, killed before its backup") << QStringList{
            "file 1/0 => ", "backup 1/0 => ", "start => ", "mark 2/1 => ", "mark 2/2 => ",
        };
        QTest::newRow("offered, restored into its file") << QStringList{
            "file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5", "landed 2/3 => ", "restore 3 => ",
        };
        QTest::newRow("offered, declined") << QStringList{
            "file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5", "decline => ", "start => ",
        };
        // The restored work's first backup is of a new session
        // at count 0.
        QTest::newRow("restored without its file, backed up") << QStringList{
            "file 1/0 => ",       "backup 2/3 => ",   "marker 2/1 => 5",   "start => 5",
            "restore 4 nofile => 5", "mark 4/0 nofile => 5", "backed 4/0 => 5", "start => 5",
            "restore 6 nofile => 5", "mark 6/0 nofile => 5", "backed 6/2 => 5",
        };
        QTest::newRow("restored without its file, saved as") << QStringList{
            "file 1/0 => ",       "backup 2/3 => ",   "marker 2/1 => 5", "start => 5",
            "restore 4 nofile => 5", "mark 4/0 nofile => 5", "saving 4/0 => 5", "landed 4/0 => ",
            "saved 4/0 => ",      "clean => ",
        };
        QTest::newRow("restored without its file, its save failed") << QStringList{
            "file 1/0 => ",          "backup 2/3 => ",       "marker 2/1 => 5", "start => 5",
            "restore 4 nofile => 5", "mark 4/0 nofile => 5", "saving 4/1 => 5", "start => 5",
        };
        QTest::newRow("restored without its file, edits since its save") << QStringList{
            "file 1/0 => ",          "backup 2/3 => ",       "marker 2/1 => 5", "start => 5",
            "restore 4 nofile => 5", "mark 4/0 nofile => 5", "saving 4/1 => 5", "backed 4/2 => 5",
            "landed 4/1 => 5",       "saved 4/1 => 5",
        };
        QTest::newRow("restored without its file, given up at the end") << QStringList{
            "file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5", "restore 4 nofile => 5",
            "mark 4/0 nofile => 5", "giveup => ",
        };
        QTest::newRow("restored without its file, given up for another work") << QStringList{
            "file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5", "restore 4 nofile => 5",
            "mark 4/0 nofile => 5", "close 4 => ",
        };
        QTest::newRow("restored without its file, closed clean") << QStringList{
            "file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5", "restore 4 nofile => 5",
            "close 4 => 5",
        };
        // Opened again from its file while offered.
        QTest::newRow("offered, opened again, edited") << QStringList{
            "file 1/0 => ",     "backup 2/3 => ",   "marker 2/1 => 5", "start => 5",
            "refused 4/0 => 5", "mark 4/1 => 5",    "backed 4/2 => 5", "start => 5",
        };
        QTest::newRow("offered, opened again, saved before a backup") << QStringList{
            "file 1/0 => ",     "backup 2/3 => ", "marker 2/1 => 5", "start => 5",      "mark 4/1 => 5",
            "saving 4/1 => 5", "landed 4/1 => 5", "saved 4/1 => 5", "clean => 5",      "refused 4/1 => 5",
        };
        QTest::newRow("offered, opened again, edited, given up") << QStringList{
            "file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5", "mark 4/1 => 5", "close 4 => 5",
        };
        QTest::newRow("offered, opened again, backed up, given up") << QStringList{
            "file 1/0 => ",    "backup 2/3 => ", "marker 2/1 => 5", "start => 5",
            "mark 4/1 => 5",   "backed 4/2 => 5", "close 4 => ",
        };
        QTest::newRow("offered, opened again, backed up, saved") << QStringList{
            "file 1/0 => ",  "backup 2/3 => ",  "marker 2/1 => 5", "start => 5",     "mark 4/1 => 5",
            "backed 4/2 => 5", "saving 4/2 => 5", "landed 4/2 => ", "saved 4/2 => ", "clean => ",
        };
    }

    void killAtAnyMoment() {
        QFETCH(QStringList, steps);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("auto_backup"));
        QVERIFY(QDir().mkpath(folder));
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        auto keeper = std::make_unique<UnsavedWorkKeeper>(folder);
        QString work_file = song;  // the open work's file
        for (const QString& line : std::as_const(steps)) {
            const QStringList halves = line.split(QStringLiteral(" => "));
            QCOMPARE(halves.size(), 2);
            const QStringList words = halves.at(0).split(QLatin1Char(' '));
            const QString& step = words.at(0);
            const EditStamp stamp = Stamp(words.value(1));
            const bool no_file = words.contains(QStringLiteral("nofile"));
            if (step == QLatin1String("backup")) {
                QVERIFY(WriteStamped(keeper->BackupPath(kWork), stamp));
            } else if (step == QLatin1String("file") || step == QLatin1String("landed")) {
                QVERIFY(WriteStamped(song, stamp));
            } else if (step == QLatin1String("marker")) {
                QVERIFY(UnsavedWorkMarker::Write(keeper->MarkerPath(), {kWork, stamp, no_file ? QString() : song}));
            } else if (step == QLatin1String("start")) {
                keeper = std::make_unique<UnsavedWorkKeeper>(folder);
                keeper->TakePending();
            } else if (step == QLatin1String("restore")) {
                EditStamp backup;
                QVERIFY(ProjectFileManager::ReadEditStamp(keeper->BackupPath(kWork), &backup));
                work_file = no_file ? QString() : song;
                keeper->Restored(kWork, backup, {stamp.session, 0}, !no_file);
            } else if (step == QLatin1String("mark")) {
                keeper->Follow({kWork, stamp, no_file ? QString() : work_file});
            } else if (step == QLatin1String("clean")) {
                keeper->Follow(UnsavedWorkMarker::Mark());
            } else if (step == QLatin1String("backed") || step == QLatin1String("refused")) {
                QCOMPARE(keeper->MayBackUp(kWork, stamp), step == QLatin1String("backed"));
                if (step == QLatin1String("backed")) {
                    QVERIFY(WriteStamped(keeper->BackupPath(kWork), stamp));
                    keeper->BackedUp(kWork, stamp, work_file);
                }
            } else if (step == QLatin1String("saving")) {
                keeper->SavingTo(kWork, stamp, song);
            } else if (step == QLatin1String("saved")) {
                keeper->Saved(kWork, stamp, song);
                work_file = song;
            } else if (step == QLatin1String("close")) {
                keeper->Closed(kWork, {stamp.session, 9});
            } else if (step == QLatin1String("giveup")) {
                keeper->GiveUp();
            } else if (step == QLatin1String("decline")) {
                keeper->Decline(kWork);
            } else {
                QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
            }
            QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
            QVERIFY2(OfferedAfterAKill(folder) == halves.at(1),
                     qPrintable(QStringLiteral("after \"%1\": a start offers \"%2\"").arg(halves.at(0),
                                                                                     OfferedAfterAKill(folder))));
        }
    }

    // The start, for a marker of this program: the backup is offered only
    // when it holds edits of the marker's session from its first unsaved
    // edit on, and the file (the work's own, or the one a save was putting
    // in place) does not hold every one of them. A work restored without a
    // file is unsaved from its session's start.
    void startComparesTheBackupWithTheFile_data() {
        QTest::addColumn<QString>("marker");  // its stamp
        QTest::addColumn<bool>("names_file");
        QTest::addColumn<QString>("backup");  // "": none
        QTest::addColumn<QString>("file");    // "": none there
        QTest::addColumn<bool>("offered");
        QTest::newRow("the backup holds edits the file lacks") << "2/2" << true << "2/3" << "9/9" << true;
        QTest::newRow("a save after the backup landed") << "2/2" << true << "2/3" << "2/4" << false;
        QTest::newRow("a save of the backup's own state") << "2/2" << true << "2/3" << "2/3" << false;
        QTest::newRow("a save before the backup") << "2/2" << true << "2/3" << "2/2" << true;
        QTest::newRow("the save never named the file") << "2/2" << true << "2/3" << "" << true;
        QTest::newRow("an older program's file") << "2/2" << true << "2/3" << "0/0" << true;
        QTest::newRow("never saved") << "2/2" << false << "2/3" << "" << true;
        QTest::newRow("a backup taken before the edits") << "2/2" << true << "2/1" << "9/9" << false;
        QTest::newRow("a backup of an earlier run") << "2/2" << true << "9/7" << "9/0" << false;
        QTest::newRow("an older program's backup") << "2/2" << true << "0/0" << "9/0" << false;
        QTest::newRow("no backup") << "2/2" << true << "" << "9/0" << false;
        QTest::newRow("restored without a file, its first backup") << "2/0" << false << "2/0" << "9/9" << true;
        QTest::newRow("a backup at the state its file holds") << "2/0" << true << "2/0" << "9/9" << false;
    }

    void startComparesTheBackupWithTheFile() {
        QFETCH(QString, marker);
        QFETCH(bool, names_file);
        QFETCH(QString, backup);
        QFETCH(QString, file);
        QFETCH(bool, offered);
        QTemporaryDir dir;
        UnsavedWorkKeeper keeper(dir.path());
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        QVERIFY(UnsavedWorkMarker::Write(keeper.MarkerPath(), {kWork, Stamp(marker), names_file ? song : QString()}));
        if (!backup.isEmpty()) {
            QVERIFY(WriteStamped(keeper.BackupPath(kWork), Stamp(backup)));
        }
        if (!file.isEmpty()) {
            QVERIFY(WriteStamped(song, Stamp(file)));
        }
        QCOMPARE(keeper.TakePending(), offered ? QList<int>{kWork} : QList<int>{});
        QVERIFY(!QFileInfo::exists(keeper.MarkerPath()));
        QList<UnsavedWorkMarker::Mark> listed;
        QVERIFY(UnsavedWorkMarker::ReadList(keeper.OffersPath(), &listed));
        QCOMPARE(listed.size(), offered ? 1 : 0);
    }

    // The start, for an older program's marker (the first line only): the
    // backup is offered when it was written no earlier than the marker.
    void startWithAnOlderMarker_data() {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("backup_age_s");  // seconds the backup is older than the marker; -1000: none
        QTest::addColumn<bool>("offered");
        QTest::newRow("backup after the marker") << QByteArray("work_id=5\n") << -10 << true;
        QTest::newRow("backup at the marker's time") << QByteArray("work_id=5\n") << 0 << true;
        QTest::newRow("backup of an earlier run") << QByteArray("work_id=5\n") << 60 << false;
        QTest::newRow("no backup") << QByteArray("work_id=5\n") << -1000 << false;
        QTest::newRow("damaged marker") << QByteArray("work_id=x\n") << -10 << false;
    }

    void startWithAnOlderMarker() {
        QFETCH(QByteArray, marker);
        QFETCH(int, backup_age_s);
        QFETCH(bool, offered);
        QTemporaryDir dir;
        UnsavedWorkKeeper keeper(dir.path());
        QVERIFY(WriteAll(keeper.MarkerPath(), marker));
        const QDateTime marked = QDateTime::currentDateTime().addSecs(-100);
        QVERIFY(SetModified(keeper.MarkerPath(), marked));
        if (backup_age_s != -1000) {
            QVERIFY(WriteAll(keeper.BackupPath(kWork), "backup"));
            QVERIFY(SetModified(keeper.BackupPath(kWork), marked.addSecs(-backup_age_s)));
        }
        if (marker.contains('x')) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker unreadable"));
        }
        QCOMPARE(keeper.TakePending(), offered ? QList<int>{kWork} : QList<int>{});
        QVERIFY(!QFileInfo::exists(keeper.MarkerPath()));
    }

    // Several works are offered at once, the newest first: the
    // marker's work before those a list of earlier runs kept. A listed work
    // whose backup is gone or whose file holds its edits is struck; an older
    // program's question joins once, when there is no list yet.
    void startKeepsEveryOfferedWork() {
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        QVERIFY(WriteStamped(song, {3, 8}));
        {
            UnsavedWorkKeeper keeper(dir.path());
            // Work 6 has edits of another session than its file's, 7 no
            // backup, 8 edits its file holds, 9 is the marker's too.
            for (int id : {6, 8, 9, 11}) {
                QVERIFY(WriteStamped(keeper.BackupPath(id), {id == 6 ? 4u : 3u, quint64(id)}));
            }
            QVERIFY(UnsavedWorkMarker::WriteList(keeper.OffersPath(),
                                                 {{6, {4, 6}, song}, {7, {3, 7}, song}, {8, {3, 8}, song},
                                                  {9, {3, 9}, song}, {11, {0, 0}, QString()}}));
            QVERIFY(UnsavedWorkMarker::Write(keeper.MarkerPath(), {9, {3, 9}, QString()}));
            ModelProvider hub;
            QTemporaryDir config;
            hub.Init({test::SettingsIn(config.path())});
            hub.SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 6);
            QCOMPARE(keeper.TakePending(&hub), (QList<int>{9, 6, 11}));
            QVERIFY(test::ReleaseProviders(hub));
            keeper.Decline(6);
            QCOMPARE(keeper.Offered(), (QList<int>{9, 11}));
            QVERIFY(QFile::remove(keeper.BackupPath(11)));
            QCOMPARE(keeper.Offered(), (QList<int>{9}));
        }
        UnsavedWorkKeeper next(dir.path());
        QCOMPARE(next.TakePending(), (QList<int>{9}));

        // An older program's question, and no list yet.
        QTemporaryDir older;
        UnsavedWorkKeeper first(older.path());
        QVERIFY(WriteStamped(first.BackupPath(12), {0, 0}));
        ModelProvider hub;
        QTemporaryDir config;
        hub.Init({test::SettingsIn(config.path())});
        hub.SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 12);
        QCOMPARE(first.TakePending(&hub), QList<int>{12});
        first.Decline(12);
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        QCOMPARE(first.TakePending(&hub), QList<int>{});
        QVERIFY(test::ReleaseProviders(hub));
    }

    // The editor's marking is written by a job of Qt's global pool, never
    // synced on the asking thread, on the disk name and all; requests made
    // while the pool is busy are done in the order made (the last one
    // decides), and within a session the first unsaved edit stays the one
    // marked.
    void markerWritesLeaveTheAskingThreadInOrder() {
        QTemporaryDir dir;
        UnsavedWorkKeeper keeper(dir.path());
        test::SyncCallLog log;
        keeper.Follow({41, {8, 2}, QString()});
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        QCOMPARE(UnsavedWorkMarker::Read(keeper.MarkerPath()), 41);
        QVERIFY2(log.ReplacedDurably(keeper.MarkerPath()), qPrintable(log.Describe()));
        {
            BusyPool busy;
            QVERIFY(busy.AllBusy());
            keeper.Follow(UnsavedWorkMarker::Mark());
            keeper.Follow({42, {8, 6}, QString()});
            keeper.Follow({43, {9, 4}, QString()});
            keeper.Follow({44, {9, 7}, QStringLiteral("/a")});  // saved for the first time: its row
            QVERIFY(!UnsavedWorkKeeper::WaitForWrites(0));
        }
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        UnsavedWorkMarker::Mark read;
        QVERIFY(UnsavedWorkMarker::ReadMark(keeper.MarkerPath(), &read));
        QCOMPARE(read.work_id, 44);
        QCOMPARE(read.edits, (EditStamp{9, 4}));
        QCOMPARE(read.file, QStringLiteral("/a"));
        keeper.Follow(UnsavedWorkMarker::Mark());
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        QVERIFY(!QFileInfo::exists(keeper.MarkerPath()));
        QCOMPARE(log.SyncsOnOwnThread(), 0);
    }

    // A save's steps come after the writes asked before them, even while
    // every thread of the pool is busy (a write still queued is done by the
    // save's own thread), and never wait for the pool they occupy.
    void saveStepsFollowEarlierWrites() {
        QTemporaryDir dir;
        UnsavedWorkKeeper keeper(dir.path());
        {
            BusyPool busy;
            QVERIFY(busy.AllBusy());
            keeper.Follow({32, {8, 1}, QString()});
            keeper.SavingTo(32, {8, 3}, QStringLiteral("/saved"));
            UnsavedWorkMarker::Mark read;
            QVERIFY(UnsavedWorkMarker::ReadMark(keeper.MarkerPath(), &read));
            QCOMPARE(read.file, QStringLiteral("/saved"));
            keeper.Saved(32, {8, 3}, QStringLiteral("/saved"));
            QVERIFY(UnsavedWorkMarker::ReadMark(keeper.MarkerPath(), &read));
            QCOMPARE(read.edits, (EditStamp{8, 4}));  // only edits after the save
        }
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        QCOMPARE(UnsavedWorkMarker::Read(keeper.MarkerPath()), 32);
    }

    // A FIFO where the marker lies does not hold the start, nor does a
    // damaged list: both go, and the start writes a list of its own.
    void startReadsOnlyRegularFiles() {
        QTemporaryDir dir;
        UnsavedWorkKeeper keeper(dir.path());
        QVERIFY(WriteAll(keeper.OffersPath(), "work_id=x\n"));
        QCOMPARE(::mkfifo(QFile::encodeName(keeper.MarkerPath()).constData(), 0600), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work offers unreadable"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker unreadable"));
        QList<int> offered{-1};
        QVERIFY(test::ReturnsWithoutAWriter(keeper.MarkerPath(), [&] { offered = keeper.TakePending(); }));
        QCOMPARE(offered, QList<int>{});
        QVERIFY(!QFileInfo::exists(keeper.MarkerPath()));
        QList<UnsavedWorkMarker::Mark> listed;
        QVERIFY(UnsavedWorkMarker::ReadList(keeper.OffersPath(), &listed));
    }
};

QTEST_GUILESS_MAIN(TestUnsavedWorkKeeper)
#include "test_unsaved_work_keeper.moc"
