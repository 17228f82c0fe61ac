// The unsaved work's marker: its form read strictly, written whole or not at
// all, and taken at the next start into the setting the recovery question
// reads, only when the work's backup was written after it.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "models/ModelsTestSupport.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/provider/ModelProvider.h"
#include "models/works/UnsavedWorkMarker.h"
#include "models/works/UserWorkCenter.h"

using namespace vynoa;

namespace {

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
    }

    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, work_id);
        QCOMPARE(UnsavedWorkMarker::Parse(bytes), work_id);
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

        ModelProvider hub;
        QTemporaryDir config;
        hub.Init({test::SettingsIn(config.path())});
        if (marker.contains('x')) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsaved work marker unreadable"));
        }
        QCOMPARE(UnsavedWorkMarker::TakePending(&hub, marker_path), offered ? id : 0);
        QCOMPARE(hub.GetIntValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_WORK_ID, 0), offered ? id : 0);
        QVERIFY(!QFileInfo::exists(marker_path));
        QVERIFY(test::ReleaseProviders(hub));
        QFile::remove(backup);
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
