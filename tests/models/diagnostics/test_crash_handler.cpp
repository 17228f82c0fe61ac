// Crash handler: a test program crashes in each way with a work id set; its
// dump report and marker are checked, then the next start's
// TakePendingCrash turns the marker into the crash_with_log settings of a
// private profile. Dumps stay in the test's temporary folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include "models/ModelsTestSupport.h"
#include "models/diagnostics/CrashHandler.h"
#include "models/diagnostics/CrashMarker.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/provider/ModelProvider.h"

using namespace vynoa;

namespace {

constexpr int kWait = 60000;  // generous: a loaded two-core machine, a sanitized build

// A file that cannot be opened gives the same empty array as an empty one, so callers that need
// the content check for emptiness or compare the exact bytes.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A settings store of its own, released at the end.
class Profile {
public:
    // The store lives in dir_, which is declared before hub_ and therefore outlives it: members
    // are destroyed in reverse order.
    Profile() { hub_.Init({test::SettingsIn(dir_.path())}); }
    ~Profile() {
        hub_.SlRelease();
        // No event loop runs here, so objects queued with deleteLater would stay alive; this
        // delivers every pending deferred delete at once, while hub_ and the folder still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ModelProvider* Hub() { return &hub_; }
    // The fallbacks "none" and 0 show that nothing was recorded. They must differ from every value
    // the tests record, and -1 is one of those: it is the work id used for no open work.
    QString DumpId() { return hub_.GetStringValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, "none"); }
    int WorkId() { return hub_.GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0); }

private:
    QTemporaryDir dir_;
    ModelProvider hub_;
};

}  // namespace

// The crashing runs need a child process, since the signal ends the process that raises it. The
// later tests write the marker by hand and call TakePendingCrash directly.
class TestCrashHandler : public QObject {
    Q_OBJECT
private slots:
    void crashLeavesDumpAndMarker_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("signal_number");
        QTest::addColumn<QString>("detail");  // a line the report must hold
        QTest::newRow("null write") << "null_write" << SIGSEGV << "fault address: 0x0\n";
        // Stops before the process id, which differs on each run.
        QTest::newRow("abort") << "abort" << SIGABRT << "fault address: none (sent by process ";
        QTest::newRow("exception out of the event loop")
            << "exception" << SIGABRT << "terminate: uncaught exception: thrown from a slot\n";
        QTest::newRow("fault on a second thread") << "thread_fault" << SIGSEGV << "fault address: 0x0\n";
        // The address hit by an overflow is not predictable, so this row checks the signal line
        // instead of a fault address.
        QTest::newRow("stack overflow") << "stack_overflow" << SIGSEGV << "signal: 11 (SIGSEGV)\n";
    }

    void crashLeavesDumpAndMarker() {
        QFETCH(QString, way);
        QFETCH(int, signal_number);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dump_dir = dir.filePath(QStringLiteral("win"));

        QProcess child;
        // Standard error goes straight to the test's own output, which leaves standard output with
        // just the dump id line parsed below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(CRASH_TEST_PROGRAM), {way, dump_dir, QStringLiteral("4242")});
        QVERIFY(child.waitForFinished(kWait));
        // Separates death by signal from the program's own returns: 2 for bad usage, 3 for a
        // failed install and 4 when it did not crash.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(output.startsWith("dump_id "), output.constData());
        // Skips the 8 characters of "dump_id " and trims the newline.
        const QString dump_id = QString::fromLatin1(output.mid(8).trimmed());
        QVERIFY(CrashMarker::IsDumpId(dump_id));

        // The report, whole.
        const QByteArray report = ReadAll(QDir(dump_dir).filePath(dump_id + ".dmp"));
        QVERIFY2(!report.isEmpty(), "no dump");
        QVERIFY(report.startsWith("Vynoa crash report\nversion: Vynoa 3@3.1.4\n"));
        QVERIFY(report.contains("dump id: " + dump_id.toLatin1() + "\n"));
        QVERIFY(report.contains("signal: " + QByteArray::number(signal_number) + " ("));
        QVERIFY2(report.contains(detail.toUtf8()), report.left(600).constData());
        QVERIFY(report.contains("work id: 4242\n"));
        QVERIFY(report.contains("thread id: "));
        const qsizetype backtrace = report.indexOf("\nbacktrace:\n");
        const qsizetype maps = report.indexOf("\nmaps:\n");
        // indexOf gives -1 for a missing section, so this requires both headings, with the call
        // stack ahead of the memory map.
        QVERIFY(backtrace > 0 && maps > backtrace);
        // The slice holds the newlines on both sides of the heading and ends before the one that
        // opens "maps:". Four lines of stack thus give 2 + 3 = 5 newlines, the fewest that pass.
        QVERIFY2(report.mid(backtrace, maps - backtrace).count('\n') > 4, "no call stack");
        QVERIFY2(report.mid(maps).contains("crash_test_program"), "no memory map");
        QVERIFY(report.endsWith("end of report\n"));
        // In Qt's permission flags 0x0070 is the group and 0x0007 is everyone else, so only the
        // owner may have access to the report.
        QCOMPARE(int(QFileInfo(QDir(dump_dir).filePath(dump_id + ".dmp")).permissions() & 0x0077), 0);

        // The marker names the dump and the work.
        const QString marker_path = QDir(dump_dir).filePath(CrashMarker::FileName());
        QCOMPARE(ReadAll(marker_path), "dump_id=" + dump_id.toLatin1() + "\nwork_id=4242\n");

        // The next start records it in the settings and drops the marker.
        Profile profile;
        QCOMPARE(CrashHandler::TakePendingCrash(profile.Hub(), dump_dir), dump_id);
        QCOMPARE(profile.DumpId(), dump_id);
        QCOMPARE(profile.WorkId(), 4242);
        QVERIFY(!QFileInfo::exists(marker_path));
        // Only the marker is consumed; the dump has to outlast the call.
        QVERIFY(QFileInfo::exists(QDir(dump_dir).filePath(dump_id + ".dmp")));
    }

    // The child puts a folder at the dump's path before it faults. It must still die by the
    // signal, and neither the marker nor its ".tmp" file may remain, as a marker would name a
    // report that does not exist.
    void unwritableDumpLeavesNoMarker() {
        QTemporaryDir dir;
        const QString dump_dir = dir.filePath(QStringLiteral("win"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(CRASH_TEST_PROGRAM), {QStringLiteral("dump_blocked"), dump_dir, QStringLiteral("7")});
        QVERIFY(child.waitForFinished(kWait));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(QDir(dump_dir).filePath(CrashMarker::FileName())));
        QVERIFY(!QFileInfo::exists(QDir(dump_dir).filePath(CrashMarker::FileName() + ".tmp")));
    }

    void takePendingCrash_data() {
        QTest::addColumn<QByteArray>("marker");  // empty: none
        QTest::addColumn<bool>("with_dump");
        QTest::addColumn<bool>("taken");
        const QByteArray good = "dump_id=0f8fad5b-d9cb-469f-a165-70867728950e\nwork_id=-1\n";
        QTest::newRow("no open work") << good << true << true;
        QTest::newRow("dump deleted by hand") << good << false << false;
        QTest::newRow("no marker") << QByteArray() << true << false;
        // In this row and the next two a valid dump file is present, so the refusal can come only
        // from the marker's content.
        QTest::newRow("path in the id") << QByteArray("dump_id=../../etc/passwd\nwork_id=3\n") << true << false;
        QTest::newRow("no work id") << QByteArray("dump_id=0f8fad5b-d9cb-469f-a165-70867728950e\n") << true << false;
        QTest::newRow("garbage") << QByteArray("\x01\x02\xff=\n==", 7) << true << false;
    }

    void takePendingCrash() {
        QFETCH(QByteArray, marker);
        QFETCH(bool, with_dump);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString dump_id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        const QString marker_path = dir.filePath(CrashMarker::FileName());
        if (!marker.isEmpty()) {
            QVERIFY(WriteAll(marker_path, marker));
        }
        if (with_dump) {
            QVERIFY(WriteAll(dir.filePath(dump_id + ".dmp"), "report"));
        }
        Profile profile;
        // A marker that is present but refused must log this warning: QTest fails the test if an
        // expected message never arrives. Without a marker no warning is expected.
        if (!marker.isEmpty() && !taken) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("crash marker without its dump"));
        }
        QCOMPARE(CrashHandler::TakePendingCrash(profile.Hub(), dir.path()), taken ? dump_id : QString());
        QCOMPARE(profile.DumpId(), taken ? dump_id : QStringLiteral("none"));
        QCOMPARE(profile.WorkId(), taken ? -1 : 0);
        // A refused marker is removed as well, so it is not examined again at each start.
        QVERIFY(!QFileInfo::exists(marker_path));
    }

    void markerStaysWithoutSettingsStore() {
        QTemporaryDir dir;
        const QString marker_path = dir.filePath(CrashMarker::FileName());
        QVERIFY(WriteAll(marker_path, "dump_id=0f8fad5b-d9cb-469f-a165-70867728950e\nwork_id=5\n"));
        ModelProvider hub;  // not initialised: no settings store yet
        QCOMPARE(CrashHandler::TakePendingCrash(&hub, dir.path()), QString());
        // Unlike a refused marker, this one is kept, so the crash can still be recorded once a
        // settings store exists.
        QVERIFY(QFileInfo::exists(marker_path));
    }
};

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "test_crash_handler.moc"
