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

// The offers, newest first: "5" for a work's first backup, "5b" for a branch
// of its own.
QString Names(const QList<UnsavedWorkKeeper::Offer>& offers) {
    QStringList texts;
    for (const UnsavedWorkKeeper::Offer& offer : offers) {
        const bool branch = QFileInfo(offer.backup).completeBaseName().contains(QLatin1Char('-'));
        texts << QString::number(offer.work_id) + (branch ? QStringLiteral("b") : QString());
    }
    return texts.join(QLatin1Char(','));
}

bool HasAnEntry(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// A copy of `folder` as a kill leaves it (the start changes the files).
void CopyFolder(const QString& folder, const QString& to) {
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = QDir(to).filePath(QFileInfo(file).fileName());
        QFile::copy(file, copy);
        // The older marker's form compares file times.
        SetModified(copy, QFileInfo(file).lastModified());
    }
}

// What a start offers from the files of `folder` as they are now.
QString OfferedAfterAKill(const QString& folder) {
    QTemporaryDir copy;
    CopyFolder(folder, copy.path());
    UnsavedWorkKeeper next(copy.path());
    next.TakePending();
    return Names(next.Offers());
}

}  // namespace

class TestUnsavedWorkKeeper : public QObject {
    Q_OBJECT

private slots:
    // One work (listed, with its file) through the events of the keeper's
    // table. A step is followed by "=>" and what a start after a kill at that
    // moment offers ("5": the work's first backup, "5b": a branch of its own).
    // A session S the test opened stands for the number the keeper drew.
    // Steps:
    //   backup S/G, file S/G, marker S/G [nofile]   the files a run left
    //   start                         a new run takes them (a new keeper)
    //   open S                        the work opened from its file, as session S
    //   restore S [nofile]            "确定" on the newest offer: opened in session S,
    //                                 the file took the backup or not
    //   mark S/G, clean               the editor: S edited up to G and unsaved, or clean
    //   backed S/G, refused S         a backup of that state allowed and written,
    //                                 or not allowed
    //   saving S/G, landed S/G, saved S/G   a save: begun, its file in place, done
    //   close S, giveup, decline      another work opened, "不保存" at the end, "取消"
    void killAtAnyMoment_data() {
        QTest::addColumn<QStringList>("steps");
        const QStringList offered{"file 1/0 => ", "backup 2/3 => ", "marker 2/1 => 5", "start => 5"};
        QTest::newRow("unsaved, backed up, saved") << QStringList{
            "file 1/0 => ",       "start => ",          "open 2 => ",        "mark 2/1 => ",
            "backed 2/1 => 5",    "mark 2/3 => 5",      "saving 2/3 => 5",   "landed 2/3 => ",
            "saved 2/3 => ",      "backed 2/4 => 5",    "clean => ",
        };
        QTest::newRow("unsaved, killed before its backup") << QStringList{
            "file 1/0 => ", "backup 1/0 => ", "start => ", "open 2 => ", "mark 2/1 => ", "mark 2/2 => ",
        };
        QTest::newRow("offered, restored into its file")
            << offered + QStringList{"landed 2/3 => ", "restore 3 => "};
        QTest::newRow("offered, declined") << offered + QStringList{"decline => ", "start => "};
        // The restored work's first backup is of a new session
        // at count 0; it goes into the offered backup.
        QTest::newRow("restored without its file, backed up")
            << offered + QStringList{"restore 4 nofile => 5", "mark 4/0 => 5", "backed 4/0 => 5", "start => 5",
                                     "restore 6 nofile => 5", "mark 6/0 => 5", "backed 6/2 => 5"};
        QTest::newRow("restored without its file, saved as")
            << offered + QStringList{"restore 4 nofile => 5", "mark 4/0 => 5", "saving 4/0 => 5", "landed 4/0 => ",
                                     "saved 4/0 => ", "clean => "};
        QTest::newRow("restored without its file, its save failed")
            << offered + QStringList{"restore 4 nofile => 5", "mark 4/0 => 5", "saving 4/1 => 5", "start => 5"};
        QTest::newRow("restored without its file, edits since its save")
            << offered + QStringList{"restore 4 nofile => 5", "mark 4/0 => 5", "saving 4/1 => 5", "backed 4/2 => 5",
                                     "landed 4/1 => 5", "saved 4/1 => 5"};
        QTest::newRow("restored without its file, given up at the end")
            << offered + QStringList{"restore 4 nofile => 5", "mark 4/0 => 5", "giveup => "};
        QTest::newRow("restored without its file, given up for another work")
            << offered + QStringList{"restore 4 nofile => 5", "mark 4/0 => 5", "close 4 => "};
        QTest::newRow("restored without its file, closed clean")
            << offered + QStringList{"restore 4 nofile => 5", "close 4 => 5"};
        // Opened again from its file while offered: the run's own edits are
        // a branch of their own, offered beside the first, never over it.
        QTest::newRow("offered, opened again, edited")
            << offered + QStringList{"open 4 => 5", "refused 4 => 5", "mark 4/1 => 5", "backed 4/2 => 5b,5",
                                     "start => 5b,5"};
        QTest::newRow("offered, opened again, saved before a backup")
            << offered + QStringList{"open 4 => 5",     "mark 4/1 => 5", "saving 4/1 => 5", "landed 4/1 => 5",
                                     "saved 4/1 => 5",  "clean => 5",    "refused 4 => 5"};
        QTest::newRow("offered, opened again, edited, given up")
            << offered + QStringList{"open 4 => 5", "mark 4/1 => 5", "close 4 => 5"};
        QTest::newRow("offered, opened again, backed up, given up")
            << offered + QStringList{"open 4 => 5", "mark 4/1 => 5", "backed 4/2 => 5b,5", "close 4 => 5"};
        QTest::newRow("offered, opened again, backed up, saved")
            << offered + QStringList{"open 4 => 5",         "mark 4/1 => 5",  "backed 4/2 => 5b,5", "saving 4/2 => 5b,5",
                                     "landed 4/2 => 5",     "saved 4/2 => 5", "clean => 5"};
        QTest::newRow("offered, opened again, backed up, undone, closed clean")
            << offered + QStringList{"open 4 => 5", "mark 4/1 => 5", "backed 4/1 => 5b,5", "mark 4/2 => 5b,5",
                                     "clean => 5", "close 4 => 5", "start => 5"};
        // Both runs offered: the newer restored into the file; the older
        // stays offered (its restore finds the file saved since).
        QTest::newRow("two runs offered, the newer restored")
            << offered + QStringList{"open 4 => 5",        "mark 4/1 => 5", "backed 4/2 => 5b,5", "start => 5b,5",
                                     "landed 4/2 => 5",    "restore 6 => 5", "start => 5"};
    }

    void killAtAnyMoment() {
        QFETCH(QStringList, steps);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("auto_backup"));
        QVERIFY(QDir().mkpath(folder));
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        auto keeper = std::make_unique<UnsavedWorkKeeper>(folder);
        // The test's sessions, as the keeper drew them.
        QHash<quint64, quint64> sessions;
        const auto real = [&](const EditStamp& stamp) {
            return EditStamp{sessions.value(stamp.session, stamp.session), stamp.generation};
        };
        const auto edit_to = [&](const EditStamp& stamp) {
            const EditStamp target = real(stamp);
            while (keeper->Edits(target.session).generation < target.generation) {
                keeper->Edited(target.session);
            }
        };
        const auto file_state = [&] {
            EditStamp stamp;
            ProjectFileManager::ReadEditStamp(song, &stamp);
            return stamp;
        };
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
                QVERIFY(WriteStamped(song, real(stamp)));
            } else if (step == QLatin1String("marker")) {
                QVERIFY(UnsavedWorkMarker::Write(keeper->MarkerPath(), {kWork, stamp, no_file ? QString() : song}));
            } else if (step == QLatin1String("start")) {
                keeper = std::make_unique<UnsavedWorkKeeper>(folder);
                keeper->TakePending();
            } else if (step == QLatin1String("open")) {
                sessions[stamp.session] = keeper->Open(kWork, file_state(), song).session;
            } else if (step == QLatin1String("restore")) {
                const QList<UnsavedWorkKeeper::Offer> offers = keeper->Offers();
                QVERIFY(!offers.isEmpty());
                EditStamp held;
                QVERIFY(ProjectFileManager::ReadEditStamp(offers.first().backup, &held));
                sessions[stamp.session] =
                    keeper->OpenRestored(kWork, file_state(), no_file ? QString() : song, offers.first().backup, held,
                                         !no_file)
                        .session;
            } else if (step == QLatin1String("mark")) {
                edit_to(stamp);
                keeper->Follow(kWork);
            } else if (step == QLatin1String("clean")) {
                keeper->Follow(0);
            } else if (step == QLatin1String("backed")) {
                edit_to(stamp);
                QVERIFY(keeper->MayBackUp(real(stamp).session));
                QVERIFY(WriteStamped(keeper->BackupPathOf(real(stamp).session), real(stamp)));
                keeper->BackedUp(real(stamp));
            } else if (step == QLatin1String("refused")) {
                QVERIFY(!keeper->MayBackUp(real(stamp).session));
            } else if (step == QLatin1String("saving")) {
                keeper->SavingTo(real(stamp), song);
            } else if (step == QLatin1String("saved")) {
                keeper->Saved(real(stamp), song);
            } else if (step == QLatin1String("close")) {
                keeper->Close(real(stamp).session);
            } else if (step == QLatin1String("giveup")) {
                keeper->GiveUp();
            } else if (step == QLatin1String("decline")) {
                keeper->Decline(keeper->Offers().value(0).backup);
            } else {
                QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
            }
            QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
            QVERIFY2(OfferedAfterAKill(folder) == halves.at(1),
                     qPrintable(QStringLiteral("after \"%1\": a start offers \"%2\"").arg(halves.at(0),
                                                                                     OfferedAfterAKill(folder))));
        }
    }

    // What "确定" does with an offered backup, from the states alone: the
    // backup of session 7 after 3 edits, started from the file's state 6/9.
    void restoreDecision_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("file");  // "": not readable
        QTest::addColumn<int>("step");
        using Step = UnsavedWorkKeeper::RestoreStep;
        QTest::newRow("never saved") << false << "" << int(Step::kWithoutFileNeverSaved);
        QTest::newRow("the file saved after the backup") << true << "7/5" << int(Step::kOpenFile);
        QTest::newRow("the file saved at the backup's state") << true << "7/3" << int(Step::kOpenFile);
        QTest::newRow("the file saved before the backup") << true << "7/2" << int(Step::kWriteOverFile);
        QTest::newRow("the file as the run found it") << true << "6/9" << int(Step::kWriteOverFile);
        QTest::newRow("the file saved since by another run") << true << "8/1" << int(Step::kWithoutFileSavedSince);
        QTest::newRow("another run's branch restored into it") << true << "9/2" << int(Step::kWithoutFileSavedSince);
        QTest::newRow("an older program's file") << true << "0/0" << int(Step::kWithoutFileSavedSince);
        QTest::newRow("a file that cannot be read") << true << "" << int(Step::kWriteOverFile);
    }

    void restoreDecision() {
        QFETCH(bool, listed);
        QFETCH(QString, file);
        QFETCH(int, step);
        const EditStamp in_file = Stamp(file);
        const auto planned = UnsavedWorkKeeper::PlanRestore({7, 3}, {6, 9}, listed ? QStringLiteral("/song") : QString(),
                                                            file.isEmpty() ? nullptr : &in_file);
        QCOMPARE(int(planned), step);
    }

    // A start that cannot read a file now passes it by, says so and keeps
    // what it offers: the marker (or the list) set aside, an offer whose
    // backup cannot be read kept without being asked; this run's backups do
    // not go over it. The next start that can read it offers it.
    void startPassesByWhatItCannotReadAndKeepsIt_data() {
        QTest::addColumn<QString>("which");  // marker, marker's backup, listed backup, list
        QTest::addColumn<QString>("kind");   // fifo, folder, device, unreadable
        for (const char* which : {"marker", "marker's backup", "listed backup", "list"}) {
            for (const char* kind : {"fifo", "folder", "device", "unreadable"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(which, kind))) << which << kind;
            }
        }
    }

    void startPassesByWhatItCannotReadAndKeepsIt() {
        QFETCH(QString, which);
        QFETCH(QString, kind);
        if (kind == QLatin1String("unreadable") && ::geteuid() == 0) {
            QSKIP("a file's permissions do not stop root");
        }
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.vynp3"));
        QVERIFY(WriteStamped(song, {1, 0}));
        const QString folder = dir.filePath(QStringLiteral("auto_backup"));
        QVERIFY(QDir().mkpath(folder));
        auto keeper = std::make_unique<UnsavedWorkKeeper>(folder);
        QVERIFY(WriteStamped(keeper->BackupPath(kWork), {2, 3}));
        const bool listed = which == QLatin1String("listed backup") || which == QLatin1String("list");
        if (listed) {
            QVERIFY(UnsavedWorkMarker::WriteList(keeper->OffersPath(), {{kWork, {2, 3}, song}}));
        } else {
            QVERIFY(UnsavedWorkMarker::Write(keeper->MarkerPath(), {kWork, {2, 1}, song}));
        }
        QString target = keeper->MarkerPath();
        if (which == QLatin1String("list")) {
            target = keeper->OffersPath();
        } else if (which.endsWith(QLatin1String("backup"))) {
            target = keeper->BackupPath(kWork);
        }
        // The file, kept aside while it cannot be read.
        const QString kept = dir.filePath(QStringLiteral("kept"));
        QVERIFY(QFile::rename(target, kept));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), target));
        } else {
            QVERIFY(QFile::copy(kept, target));
            QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions()));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("passed by"));
        QVERIFY(test::ReturnsWithoutAWriter(target, [&] { keeper->TakePending(); }));
        QCOMPARE(Names(keeper->Offers()), QString());

        // This run opens the work from its file, edits and backs it up: its
        // backup does not go where the passed-by one lies.
        const quint64 session = keeper->Open(kWork, {1, 0}, song).session;
        keeper->Edited(session);
        keeper->Follow(kWork);
        QVERIFY(keeper->MayBackUp(session));
        QVERIFY(keeper->BackupPathOf(session) != keeper->BackupPath(kWork));
        QVERIFY(WriteStamped(keeper->BackupPathOf(session), keeper->Edits(session)));
        keeper->BackedUp(keeper->Edits(session));
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        keeper.reset();

        // Readable again: the next start offers it, after this run's edits. A
        // set-aside marker or list lies under another name now.
        const QStringList set_aside =
            QDir(folder).entryList({QFileInfo(target).fileName() + QStringLiteral(".unread-*")},
                                   QDir::AllEntries | QDir::System | QDir::Hidden);
        if (which.endsWith(QLatin1String("backup"))) {
            // A backup stays where it is.
            QCOMPARE(set_aside.size(), 0);
            if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
                QVERIFY(QDir(target).removeRecursively());
            } else {
                QVERIFY(QFile::remove(target));
            }
            QVERIFY(QFile::rename(kept, target));
        } else {
            QCOMPARE(set_aside.size(), 1);
            const QString aside = QDir(folder).filePath(set_aside.first());
            if (QFileInfo(aside).isDir() && !QFileInfo(aside).isSymLink()) {
                QVERIFY(QDir(aside).removeRecursively());
            } else {
                QVERIFY(QFile::remove(aside));
            }
            QVERIFY(QFile::rename(kept, aside));
        }
        UnsavedWorkKeeper next(folder);
        next.TakePending();
        QCOMPARE(Names(next.Offers()), QStringLiteral("5b,5"));
        QCOMPARE(next.Offers().constLast().backup, next.BackupPath(kWork));
        // Taken: nothing is left aside.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.unread-*")}, QDir::AllEntries | QDir::System), QStringList());
    }

    // The start, for a marker of this program: the backup is offered only
    // when it holds edits of the marker's session from its first unsaved
    // edit on, and the file (the work's own, or the one a save was putting
    // in place) does not hold every one of them. A work restored without a
    // file is unsaved from its session's start.
    void startComparesTheBackupWithTheFile_data() {
        QTest::addColumn<QString>("marker");  // its stamp
        QTest::addColumn<bool>("names_file");
        QTest::addColumn<QString>("backup");  // "": none; "cut": one cut short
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
        // Offered, and its restore says it cannot be read.
        QTest::newRow("a backup cut short") << "2/2" << true << "cut" << "9/0" << true;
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
        if (backup == QLatin1String("cut")) {
            QVERIFY(WriteStamped(keeper.BackupPath(kWork), {2, 3}));
            QFile cut(keeper.BackupPath(kWork));
            QVERIFY(cut.resize(8));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is damaged; offered"));
        } else if (!backup.isEmpty()) {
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
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker .* damaged"));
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
            keeper.Decline(keeper.BackupPath(6));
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
        first.Decline(first.BackupPath(12));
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
            keeper.SavingTo({8, 3}, QStringLiteral("/saved"));
            UnsavedWorkMarker::Mark read;
            QVERIFY(UnsavedWorkMarker::ReadMark(keeper.MarkerPath(), &read));
            QCOMPARE(read.file, QStringLiteral("/saved"));
            keeper.Saved({8, 3}, QStringLiteral("/saved"));
            QVERIFY(UnsavedWorkMarker::ReadMark(keeper.MarkerPath(), &read));
            QCOMPARE(read.edits, (EditStamp{8, 4}));  // only edits after the save
        }
        QVERIFY(UnsavedWorkKeeper::WaitForWrites(kWaitMs));
        QCOMPARE(UnsavedWorkMarker::Read(keeper.MarkerPath()), 32);
    }

    // A FIFO where the marker lies does not hold the start, nor does a
    // damaged list: the FIFO is set aside, the list struck, and the start
    // writes a list of its own.
    void startReadsOnlyRegularFiles() {
        QTemporaryDir dir;
        UnsavedWorkKeeper keeper(dir.path());
        QVERIFY(WriteAll(keeper.OffersPath(), "work_id=x\n"));
        QCOMPARE(::mkfifo(QFile::encodeName(keeper.MarkerPath()).constData(), 0600), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work offers .* damaged"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker .* passed by"));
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
