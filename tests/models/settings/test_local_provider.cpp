// Settings store: defaults, persistence, use from several threads, and what a
// write killed midway leaves (removed at the next start).
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/SyncCallLog.h"

using namespace vynoa;

namespace {

int FileMode(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The value the killed child writes: far more than the file-size limit
// lets through.
constexpr int kKilledValueBytes = 3000;
constexpr rlim_t kKilledWriteLimit = 1000;

void KillSelf(int) {
    ::kill(::getpid(), SIGKILL);
}

// The child: a setting written, then another one killed by SIGKILL midway
// (the file-size limit stops QSettings' temporary copy, and the signal that
// brings is turned into the kill).
int RunKilledWrite(const QString& config_dir) {
    LocalProvider store(config_dir);
    if (!store.SetValue("account", "phone", QStringLiteral("13800000000"))) {
        return 2;
    }
    std::signal(SIGXFSZ, &KillSelf);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kKilledWriteLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    store.SetValue("account", "token", QString(kKilledValueBytes, 't'));
    return 3;  // not killed
}

// The writer beside the starts: `rounds` writes, each of which must land.
constexpr int kWriterRounds = 150;
constexpr int kChildWaitMs = 120000;

int RunWrites(const QString& config_dir, int rounds) {
    LocalProvider store(config_dir);
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        if (!store.SetValue("app_setting", "round", round) ||
            store.GetIntValue("app_setting", "round", -1) != round) {
            ++failed;
        }
    }
    if (failed > 0) {
        std::fprintf(stderr, "%d of %d writes failed\n", failed, rounds);
    }
    return failed == 0 ? 0 : 1;
}

// Another program's write in progress: the settings' lock file held until
// this process's input ends. Says "locked" once it holds it.
int RunLockHolder(const QString& config_dir) {
    QLockFile lock(QDir(config_dir).filePath(QStringLiteral("setting.ini.lock")));
    if (!lock.lock()) {
        return 2;
    }
    std::fprintf(stdout, "locked\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

// Counts the deferred-flush events QSettings objects of this thread handle.
class DeferredFlushCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && qobject_cast<QSettings*>(watched)) {
            ++count;
        }
        return false;
    }
};

class TestLocalProvider : public QObject {
    Q_OBJECT
private:
    QString IniPath(const QTemporaryDir& dir) const { return dir.filePath(QStringLiteral("setting.ini")); }

private slots:
    void cleanProfileGivesDefaults_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("fallback");
        QTest::newRow("int") << QVariant(4) << QVariant(4);
        QTest::newRow("bool") << QVariant(true) << QVariant(true);
        QTest::newRow("double") << QVariant(120.0) << QVariant(120.0);
        QTest::newRow("string") << QVariant(QStringLiteral("C大调")) << QVariant(QStringLiteral("C大调"));
        QTest::newRow("bytes") << QVariant(QByteArray("empty")) << QVariant(QByteArray("empty"));
    }
    void cleanProfileGivesDefaults() {
        QFETCH(QVariant, fallback);
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        QVariant value;
        switch (fallback.typeId()) {
        case QMetaType::Int: value = store.GetIntValue("preferences", "k", fallback.toInt()); break;
        case QMetaType::Bool: value = store.GetBoolValue("preferences", "k", fallback.toBool()); break;
        case QMetaType::Double: value = store.GetDoubleValue("preferences", "k", fallback.toDouble()); break;
        case QMetaType::QString: value = store.GetStringValue("preferences", "k", fallback.toString()); break;
        default: value = store.GetByteArrayValue("preferences", "k", fallback.toByteArray()); break;
        }
        QCOMPARE(value, fallback);
        QVERIFY(store.GetStringListValue("singer", "singer_collect").isEmpty());
        QVERIFY(!QFile::exists(IniPath(dir)));  // reading writes nothing
    }

    // The settings file is its owner's only: made so, and an older file
    // (written 0644) set so at the start; a write keeps the mode.
    void settingsFileIsPrivate() {
        QTemporaryDir dir;
        {
            LocalProvider store(dir.path());
            store.SetValue("account", "account_user_phone_num", QStringLiteral("13800000000"));
            QCOMPARE(FileMode(IniPath(dir)), 0600);
            store.SetValue("account", "account_user_phone_num", QStringLiteral("13800000001"));
            QCOMPARE(FileMode(IniPath(dir)), 0600);
        }
        QVERIFY(QFile::setPermissions(IniPath(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(FileMode(IniPath(dir)), 0644);
        LocalProvider reopened(dir.path());
        QCOMPARE(FileMode(IniPath(dir)), 0600);
        QCOMPARE(reopened.GetStringValue("account", "account_user_phone_num", QString()), QStringLiteral("13800000001"));
    }

    void setValueIsOnDiskBeforeReturn() {
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        store.SetValue("preferences", "preferences_bpm", 96.5);
        store.SetValue("singer", "singer_collect", QStringList{QStringLiteral("a"), QStringLiteral("b")});

        QSettings file(IniPath(dir), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("preferences/preferences_bpm")).toDouble(), 96.5);

        LocalProvider reopened(dir.path());
        QCOMPARE(reopened.GetDoubleValue("preferences", "preferences_bpm", 120), 96.5);
        QCOMPARE(reopened.GetStringListValue("singer", "singer_collect"),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // The first setting of a profile makes the folder it goes into.
    void firstSettingMakesTheFolder() {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("a/Config"));
        LocalProvider store(config);
        QVERIFY(store.SetValue("preferences", "preferences_bpm", 90));
        QCOMPARE(LocalProvider(config).GetIntValue("preferences", "preferences_bpm", 0), 90);
    }

    // A value the file already holds is not written again (the file is not
    // replaced); any other value, and every list, is.
    void unchangedValueIsNotWrittenAgain_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("other");
        QTest::addColumn<bool>("kept");
        QTest::newRow("bool") << QVariant(false) << QVariant(true) << true;
        QTest::newRow("int") << QVariant(1) << QVariant(2) << true;
        QTest::newRow("text") << QVariant(QStringLiteral("C大调")) << QVariant(QStringLiteral("D")) << true;
        QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << QVariant(QStringLiteral("x")) << true;
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                              << QVariant(QStringList{QStringLiteral("c")}) << false;
    }

    void unchangedValueIsNotWrittenAgain() {
        QFETCH(QVariant, value);
        QFETCH(QVariant, other);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const auto inode = [&] {
            struct stat info {};
            return ::stat(QFile::encodeName(IniPath(dir)).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        {
            LocalProvider store(dir.path());
            store.SetValue("app_setting", "value", value);
        }
        // A later run stores the same value.
        LocalProvider store(dir.path());
        const ino_t written = inode();
        QVERIFY(written != 0);
        store.SetValue("app_setting", "value", value);
        QCOMPARE(inode() == written, kept);
        const ino_t before = inode();
        store.SetValue("app_setting", "value", other);
        QVERIFY(inode() != before);
        LocalProvider reopened(dir.path());
        QCOMPARE(reopened.GetStringValue("app_setting", "value", QStringLiteral("none")), other.toString());

        // Compared with the file as it is now: changed or removed behind the
        // store's back, it gets the value again.
        {
            QSettings outside(IniPath(dir), QSettings::IniFormat);
            outside.setValue(QStringLiteral("app_setting/value"), QStringLiteral("changed outside"));
        }
        store.SetValue("app_setting", "value", other);
        QCOMPARE(LocalProvider(dir.path()).GetStringValue("app_setting", "value", QString()), other.toString());
        QVERIFY(QFile::remove(IniPath(dir)));
        store.SetValue("app_setting", "value", other);
        QCOMPARE(LocalProvider(dir.path()).GetStringValue("app_setting", "value", QString()), other.toString());
    }

    void unreadableValuesGiveDefaultsOrConversions() {
        QTemporaryDir dir;
        {
            QFile file(IniPath(dir));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("\0\xff\xfe\x01 [[[ =\n", 11));
        }
        LocalProvider damaged(dir.path());
        QCOMPARE(damaged.GetIntValue("preferences", "preferences_beat_y", 4), 4);
        QCOMPARE(damaged.GetStringValue("preferences", "preferences_tone", QStringLiteral("C大调")),
                 QStringLiteral("C大调"));

        QTemporaryDir other;
        {
            QFile file(IniPath(other));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[preferences]\npreferences_beat_x=abc\n");
        }
        LocalProvider store(other.path());
        QCOMPARE(store.GetIntValue("preferences", "preferences_beat_x", 4), 0);  // Qt's conversion
    }

    void projectSettingsAreRead() {
        QTemporaryDir dir;
        {
            QSettings project(dir.filePath(QStringLiteral("project_setting.ini")), QSettings::IniFormat);
            project.beginGroup(QStringLiteral("song"));
            project.setValue(QStringLiteral("proj_setting_singer_list"), QStringList{QStringLiteral("s1")});
        }
        LocalProvider store(dir.path());
        QCOMPARE(store.GetProjectValue("song", "proj_setting_singer_list", QString()).toStringList(),
                 QStringList{QStringLiteral("s1")});
        QCOMPARE(store.GetProjectValue("other", "proj_setting_singer_list", QString()), QVariant(QString()));
    }

    // Each thread works in a group of its own; a call running inside another
    // thread's beginGroup/endGroup would read or write the wrong group.
    void callsFromManyThreadsKeepTheirGroups() {
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        constexpr int kThreads = 8;
        constexpr int kRounds = 40;
        std::atomic<int> mismatches{0};
        std::vector<QByteArray> groups;
        for (int t = 0; t < kThreads; ++t) {
            groups.push_back("group" + QByteArray::number(t));
        }
        QVERIFY(test::RunConcurrently(kThreads, [&](int t) {
            const char* group = groups[static_cast<size_t>(t)].constData();
            for (int round = 0; round < kRounds; ++round) {
                const int value = t * 1000 + round;
                store.SetValue(group, "value", value);
                for (int read = 0; read < 5; ++read) {
                    if (store.GetIntValue(group, "value", -1) != value) {
                        ++mismatches;
                    }
                }
            }
        }));
        QCOMPARE(mismatches.load(), 0);
        for (int t = 0; t < kThreads; ++t) {
            QCOMPARE(store.GetIntValue(groups[static_cast<size_t>(t)].constData(), "value", -1),
                     t * 1000 + kRounds - 1);
        }
    }

    // Qt writes a changed QSettings again later, from an event it posts to
    // itself and handles on its own thread, outside the store's lock. The
    // store flushes under its lock instead: no such event is ever handled.
    void noFlushOutsideTheStoreLock() {
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        DeferredFlushCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        QVERIFY(test::RunConcurrently(4, [&](int t) {
            for (int round = 0; round < 20; ++round) {
                store.SetValue("threads", QByteArray("t" + QByteArray::number(t)).constData(), round);
            }
        }));
        store.SetValue("ui", "value", 7);
        QTest::qWait(50);  // the UI thread's event loop runs
        QCoreApplication::instance()->removeEventFilter(&counter);
        QCOMPARE(counter.count, 0);
        LocalProvider reopened(dir.path());
        QCOMPARE(reopened.GetIntValue("threads", "t3", -1), 19);
        QCOMPARE(reopened.GetIntValue("ui", "value", -1), 7);
    }

    // What may lie beside the settings file at a start: the files a write
    // of a process that is gone named for itself go; those of a running
    // process, and every name a write does not make, stay.
    void removeLeftovers_data() {
        QTest::addColumn<QString>("name");  // %1: the process
        QTest::addColumn<QString>("maker");  // "gone", "running", "this" or "none"
        QTest::addColumn<bool>("removed");
        QTest::newRow("a write's file, its process gone") << "setting.ini.write-%1-3" << "gone" << true;
        QTest::newRow("its QSettings copy") << "setting.ini.write-%1-3.AbCdEf" << "gone" << true;
        QTest::newRow("its QSettings lock") << "setting.ini.write-%1-3.lock" << "gone" << true;
        QTest::newRow("its check") << "setting.ini.write-%1-12.check" << "gone" << true;
        QTest::newRow("a running program's file") << "setting.ini.write-%1-3" << "running" << false;
        QTest::newRow("a running program's copy") << "setting.ini.write-%1-3.AbCdEf" << "running" << false;
        QTest::newRow("this program's file") << "setting.ini.write-%1-3" << "this" << false;
        QTest::newRow("the user's backup") << "setting.ini.backup" << "none" << false;
        QTest::newRow("six letters") << "setting.ini.AbCdEf" << "none" << false;
        QTest::newRow("no process in the name") << "setting.ini.write-x-3" << "none" << false;
        QTest::newRow("kept aside as damaged") << "setting.ini.corrupt-20240101120000" << "none" << false;
        QTest::newRow("lock file") << "setting.ini.lock" << "none" << false;
        QTest::newRow("the read-only file's") << "project_setting.ini.write-%1-3" << "gone" << false;
    }

    void removeLeftovers() {
        QFETCH(QString, name);
        QFETCH(QString, maker);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        // A process of each kind: one that ran and ended, one that runs.
        QProcess process;
        qint64 pid = QCoreApplication::applicationPid();
        if (maker == "gone" || maker == "running") {
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--wait-for-input")});
            QVERIFY(process.waitForStarted());
            pid = process.processId();
            if (maker == "gone") {
                process.closeWriteChannel();
                QVERIFY(process.waitForFinished());
                QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
            }
        }
        if (name.contains(QLatin1String("%1"))) {
            name = name.arg(pid);
        }
        LocalProvider store(dir.path());
        QVERIFY(store.SetValue("app_setting", "kept", 1));
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[account]\ntoken=secret\n") > 0);
        file.close();
        LocalProvider next_start(dir.path());
        next_start.RemoveLeftovers();
        QCOMPARE(QFileInfo::exists(dir.filePath(name)), !removed);
        QCOMPARE(next_start.GetIntValue("app_setting", "kept", 0), 1);
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            QVERIFY(process.waitForFinished());
        }
    }

    // Two programs on one settings folder (two sessions of one account): one
    // writes again and again while the other starts again and again. Every
    // write of the first lands; no start takes a file of a write in
    // progress.
    void startsLeaveARunningWriterAlone() {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("Config"));
        QVERIFY(QDir().mkpath(config));
        QProcess writer;
        writer.setProcessEnvironment(test::IsolatedEnvironment(dir.filePath(QStringLiteral("home"))));
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--writes"), config, QString::number(kWriterRounds)});
        QVERIFY(writer.waitForStarted());
        int starts = 0;
        QDeadlineTimer deadline(kChildWaitMs);
        while (writer.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            LocalProvider store(config);
            store.RemoveLeftovers();
            ++starts;
            writer.waitForFinished(0);
        }
        QCOMPARE(writer.state(), QProcess::NotRunning);
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
                 writer.readAllStandardError().constData());
        QVERIFY(starts > 1);
        QCOMPARE(LocalProvider(config).GetIntValue("app_setting", "round", -1), kWriterRounds - 1);
    }

    // After a write that failed (the disk full for a moment), the store
    // writes again: that call failed alone. Each write with room lands, as
    // a new store reads it, and nothing of the failed write is left.
    void writesAgainAfterAFailure_data() {
        QTest::addColumn<int>("limit");
        QTest::newRow("nothing fits") << 0;
        QTest::newRow("the lock fits") << 200;
        QTest::newRow("part of the file fits") << 1000;
    }

    void writesAgainAfterAFailure() {
        QFETCH(int, limit);
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        QVERIFY(store.SetValue("preferences", "preferences_bpm", 100));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        {
            test::FileSizeLimit full(static_cast<rlim_t>(limit));
            QVERIFY(full.ok());
            QVERIFY(!store.SetValue("preferences", "preferences_tone", QString(kKilledValueBytes, 'f')));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), files);
        QCOMPARE(store.GetStringValue("preferences", "preferences_tone", QStringLiteral("none")),
                 QStringLiteral("none"));
        for (int round = 0; round < 3; ++round) {
            const QString tone = QStringLiteral("tone %1").arg(round);
            QVERIFY2(store.SetValue("preferences", "preferences_tone", tone), qPrintable(tone));
            QCOMPARE(store.GetStringValue("preferences", "preferences_tone", QString()), tone);
            QCOMPARE(LocalProvider(dir.path()).GetStringValue("preferences", "preferences_tone", QString()), tone);
            QCOMPARE(LocalProvider(dir.path()).GetIntValue("preferences", "preferences_bpm", 0), 100);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), files);
    }

    // A write is on the disk when it returns: the new file synced before
    // it takes the name, its folder after.
    void writeIsDurable() {
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        test::SyncCallLog log;
        QVERIFY(store.SetValue("preferences", "preferences_bpm", 96));
        QVERIFY2(log.ReplacedDurably(IniPath(dir)), qPrintable(log.Describe()));
    }

    // A value is taken at once and written off the caller's thread: while
    // another program holds the settings' lock, Store returns, every getter
    // gives the new values, the caller's thread syncs nothing and the file
    // does not have them yet. Once the lock goes the file gets them, the
    // burst in at most two writes (the write that was already waiting for
    // the lock, and one for the rest).
    void storeTakesTheValueAndWritesLater() {
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        QVERIFY(store.SetValue("preferences", "preferences_bpm", 100));
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), dir.path()});
        QVERIFY(holder.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&holder] {
                holder.waitForReadyRead(50);
                return holder.canReadLine() || holder.state() != QProcess::Running;
            },
            kChildWaitMs));
        QCOMPARE(holder.readLine(), QByteArray("locked\n"));

        test::SyncCallLog log;
        constexpr int kBurst = 10;
        for (int i = 0; i < kBurst; ++i) {
            store.Store("burst", QByteArray("value" + QByteArray::number(i)).constData(), i * 7);
        }
        store.Store("preferences", "preferences_bpm", 96);
        for (int i = 0; i < kBurst; ++i) {
            QCOMPARE(store.GetIntValue("burst", QByteArray("value" + QByteArray::number(i)).constData(), -1), i * 7);
        }
        QCOMPARE(store.GetIntValue("preferences", "preferences_bpm", -1), 96);
        QCOMPARE(QSettings(IniPath(dir), QSettings::IniFormat).value("preferences/preferences_bpm").toInt(), 100);

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(kChildWaitMs));
        QVERIFY(store.WaitForWrites(kChildWaitMs));
        QCOMPARE(log.SyncsOnOwnThread(), 0);
        QVERIFY2(log.ReplacedDurably(IniPath(dir)), qPrintable(log.Describe()));
        QVERIFY2(log.TimesNamed(IniPath(dir)) <= 2, qPrintable(log.Describe()));
        LocalProvider reopened(dir.path());
        for (int i = 0; i < kBurst; ++i) {
            QCOMPARE(reopened.GetIntValue("burst", QByteArray("value" + QByteArray::number(i)).constData(), -1), i * 7);
        }
        QCOMPARE(reopened.GetIntValue("preferences", "preferences_bpm", -1), 96);
    }

    // Through the hub, as the program stores: a write that fails (the disk
    // full) is told once (SnSettingNotSaved) and takes its value back out
    // of memory; the next value writes afresh, told nothing.
    void failedWriteIsToldAndTakenBack() {
        QTemporaryDir dir;
        ModelProvider hub;
        hub.Init({test::SettingsIn(dir.path())});
        LocalProvider* store = hub.GetLocalProvider();
        QVERIFY(store);
        // Told on the hub's thread (queued from the writer's): a receiver
        // connected directly runs there too.
        int told = 0;
        QObject context;
        connect(&hub, &ModelProvider::SnSettingNotSaved, &context, [&told] { ++told; }, Qt::DirectConnection);
        std::atomic<int> told_elsewhere{0};
        QThread* const hub_thread = hub.thread();
        connect(
            &hub, &ModelProvider::SnSettingNotSaved, &hub,
            [&told_elsewhere, hub_thread] { told_elsewhere += QThread::currentThread() != hub_thread ? 1 : 0; },
            Qt::DirectConnection);
        QVERIFY(hub.SetValue("preferences", "preferences_bpm", 100));
        QVERIFY(store->WaitForWrites(kChildWaitMs));
        {
            test::FileSizeLimit full(0);
            QVERIFY(full.ok());
            // (Taken at once, then back once its write fails: the failure may
            // come before a getter here could look.)
            QVERIFY(hub.SetValue("preferences", "preferences_tone", QStringLiteral("D大调")));
            QVERIFY(store->WaitForWrites(kChildWaitMs));
        }
        QTRY_COMPARE(told, 1);
        QCOMPARE(hub.GetStringValue("preferences", "preferences_tone", QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(hub.GetIntValue("preferences", "preferences_bpm", 0), 100);
        QVERIFY(hub.SetValue("preferences", "preferences_tone", QStringLiteral("E大调")));
        QVERIFY(store->WaitForWrites(kChildWaitMs));
        QCOMPARE(LocalProvider(dir.path()).GetStringValue("preferences", "preferences_tone", QString()),
                 QStringLiteral("E大调"));
        QCoreApplication::processEvents();
        QCOMPARE(told, 1);
        QCOMPARE(told_elsewhere.load(), 0);
        QVERIFY(test::ReleaseProviders(hub));
    }

    // A store dropped while its last write fails (the disk full), with its
    // hub, in either order and as the program releases it, again and again
    // on the one writer's thread: no failed write ever calls into a store
    // or a hub that has ended (a hub that has gone is told nothing).
    void droppedStoreWhoseLastWriteFails_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("the hub ends first") << "hub first";
        QTest::newRow("the store ends first") << "store first";
        QTest::newRow("the store released, then the hub") << "released";
    }

    void droppedStoreWhoseLastWriteFails() {
        QFETCH(QString, order);
        constexpr int kRounds = 25;
        QTemporaryDir dir;
        for (int round = 0; round < kRounds; ++round) {
            auto hub = std::make_unique<ModelProvider>();
            hub->Init({test::SettingsIn(dir.path())});
            QPointer<LocalProvider> store = hub->GetLocalProvider();
            QVERIFY(store);
            test::FileSizeLimit full(0);
            QVERIFY(full.ok());
            QVERIFY(hub->SetValue("preferences", "preferences_tone", QStringLiteral("round %1").arg(round)));
            if (order == QLatin1String("hub first")) {
                hub.reset();
                delete store.data();
            } else if (order == QLatin1String("store first")) {
                delete store.data();
                hub.reset();
            } else {
                QVERIFY(test::ReleaseProviders(*hub));
                hub.reset();
            }
            // What the hub was told after its end is dropped with it.
            QCoreApplication::processEvents();
        }
        QVERIFY(LocalProvider::WaitForAllWrites(kChildWaitMs));
        QCoreApplication::processEvents();
        QCOMPARE(LocalProvider(dir.path()).GetStringValue("preferences", "preferences_tone", QStringLiteral("none")),
                 QStringLiteral("none"));
    }

    // The store's end waits for what is still to be written.
    void endWaitsForPendingWrites() {
        QTemporaryDir dir;
        {
            LocalProvider store(dir.path());
            for (int i = 0; i < 20; ++i) {
                store.Store("app_setting", "round", i);
            }
        }
        QCOMPARE(LocalProvider(dir.path()).GetIntValue("app_setting", "round", -1), 19);
    }

    // Values of the same length written within one millisecond: each is
    // read back (the store reads a file again by its size and time).
    void sameSizeValuesInARow() {
        QTemporaryDir dir;
        LocalProvider store(dir.path());
        for (int value = 10; value < 60; ++value) {
            QVERIFY(store.SetValue("preferences", "preferences_beat_x", value));
            QCOMPARE(store.GetIntValue("preferences", "preferences_beat_x", -1), value);
        }
    }

    // A real write killed midway (SIGKILL in a child process) leaves copies
    // of the settings beside the file; the next start's store removes them
    // and keeps the file as it was before the killed write.
    void killedWriteLeavesNothingAfterTheNextStart() {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("Config"));
        QVERIFY(QDir().mkpath(config));
        const test::ChildResult run = test::RunChild(QCoreApplication::applicationFilePath(),
                                                     {QStringLiteral("--killed-write"), config},
                                                     test::IsolatedEnvironment(dir.filePath(QStringLiteral("home"))));
        QVERIFY2(run.started && run.status == QProcess::CrashExit, run.Describe().constData());
        const auto files = [&config] {
            QStringList names = QDir(config).entryList(QDir::Files | QDir::Hidden | QDir::System);
            names.removeAll(QStringLiteral("setting.ini.lock"));  // a stale lock, taken over by the next write
            return names;
        };
        // QSettings' temporary copy has no name until it is complete (Qt
        // makes it with O_TMPFILE where it can), but the write's own file
        // is left, with the killed process in its name.
        const QString killed = QStringLiteral("setting.ini.write-%1-").arg(run.pid);
        QVERIFY2(files().filter(killed).size() >= 1, qPrintable(files().join(QLatin1Char(' '))));

        LocalProvider store(config);
        store.RemoveLeftovers();
        QCOMPARE(files(), QStringList{QStringLiteral("setting.ini")});
        QCOMPARE(store.GetStringValue("account", "phone", QString()), QStringLiteral("13800000000"));
        QCOMPARE(store.GetStringValue("account", "token", QString()), QString());
    }
};

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--wait-for-input") == 0) {
        // A process that runs until its input ends.
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--writes") == 0) {
        QCoreApplication app(argc, argv);
        return RunWrites(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        return RunLockHolder(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--killed-write") == 0) {
        QCoreApplication app(argc, argv);
        return RunKilledWrite(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestLocalProvider test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_local_provider.moc"
