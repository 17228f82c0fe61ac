// Crash-log upload against a recording network provider on the process's
// hub: what the zip holds, what each reply does to the zip and the stored
// dump id, a dump deleted before the upload, an id that is not a dump id,
// and two uploads in one run (each reply handled once, by its own upload).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "support/MessageLog.h"
#include "models/diagnostics/CrashLogUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/provider/ModelProvider.h"
#include "models/support/RecordingUploadNet.h"
#include "models/works/UserWorkCenter.h"

using namespace vynoa;
using test::RecordingUploadNet;

namespace {

constexpr int kWait = 30000;
const QString kDumpA = QStringLiteral("6b1c2f6e-0a53-4c61-9d0e-7f7d2f4b0a11");
const QString kDumpB = QStringLiteral("9e2a4c1d-5b7f-4e83-a0c6-1d2e3f405162");

// Creates the parent folder first, since init() removes the dump folder whole. A short write
// counts as failure. The file closes when the function returns, so its content is on disk before
// an upload looks for it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString DumpPath(const QString& id) {
    return QDir(CrashLogUtils::DumpDir()).filePath(id + ".dmp");
}

// The fallback "none" keeps a missing setting apart from a cleared one: tests that expect an empty
// id fail if the key was never stored.
QString StoredDumpId() {
    return ModelProvider::GetInstance()->GetStringValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID,
                                                         QStringLiteral("none"));
}

void StoreDumpId(const QString& id) {
    ModelProvider::GetInstance()->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, id);
}

}  // namespace

class TestCrashLogUtils : public QObject {
    Q_OBJECT
private slots:
    // The hub lives on the temporary folder, so that folder is checked first. net_ stays a plain
    // pointer because cleanupTestCase() ends the hub through ReleaseProcessHub(), not through this
    // class.
    void initTestCase() {
        log_ = std::make_unique<test::MessageLog>();
        QVERIFY(settings_dir_.isValid());
        net_ = RecordingUploadNet::InitProcessHub(settings_dir_.path());
    }

    void cleanupTestCase() { RecordingUploadNet::ReleaseProcessHub(); }

    // Runs before each data row too. Dump A is then the one dump present, its id is stored, there
    // is no project backup and the log is empty. The request count is not reset, which is why the
    // tests compare it with a value taken beforehand.
    void init() {
        QDir(CrashLogUtils::DumpDir()).removeRecursively();
        QDir(FileUtils::GetAutoBackupDir()).removeRecursively();
        QVERIFY(WriteFile(DumpPath(kDumpA), "report A"));
        StoreDumpId(kDumpA);
        log_->Clear();
    }

    void packs_data() {
        QTest::addColumn<bool>("with_project");
        QTest::addColumn<int>("work_id");
        QTest::addColumn<bool>("has_backup");
        QTest::addColumn<QStringList>("entries");
        const QString dump = kDumpA + ".dmp";
        // The backup joins the zip under the work's id, so work 77 gives the entry 77.vynp3 after
        // the dump. The other rows each take away one condition, and the upload still goes out
        // with the dump alone.
        QTest::newRow("dump and project") << true << 77 << true << QStringList{dump, "77.vynp3"};
        QTest::newRow("project not asked for") << false << 77 << true << QStringList{dump};
        QTest::newRow("no backup of the work") << true << 77 << false << QStringList{dump};
        QTest::newRow("no work open") << true << -1 << false << QStringList{dump};
    }

    void packs() {
        QFETCH(bool, with_project);
        QFETCH(int, work_id);
        QFETCH(bool, has_backup);
        QFETCH(QStringList, entries);
        if (has_backup) {
            QVERIFY(WriteFile(UserWorkCenter::GetAutoBackupPath(work_id), "project"));
        }
        // The provider is shared by the whole run, so only the growth from this count tells that
        // this row's upload arrived.
        const int before = net_->Count();
        CrashLogUtils::GetInstance()->UploadCrashLogWithProFile(kDumpA, work_id, with_project);
        QTRY_COMPARE_WITH_TIMEOUT(net_->Count(), before + 1, kWait);
        const RecordingUploadNet::Request request = net_->Requests().constLast();
        QCOMPARE(request.is_fragment, false);
        QCOMPARE(request.zip_path, CrashLogUtils::ZipPath(kDumpA));
        // Recorded when the request was made. Looking at the disk now would prove nothing, because
        // the zip is removed once the reply is handled.
        QVERIFY(request.zip_existed);
        QCOMPARE(request.entries, entries);
        // Waits for the reply to be handled, not just for the request. Otherwise a late reply
        // could clear the id that init() stores for the next row.
        QTRY_COMPARE_WITH_TIMEOUT(StoredDumpId(), QString(), kWait);
    }

    void replyDecides_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored_after");
        QTest::addColumn<QString>("log_line");
        // Both expected lines include the reply's body, so a match also shows that the service's
        // answer reached the log. Success clears the stored id; failure leaves dump A's id in
        // place.
        QTest::newRow("success") << int(RecordingUploadNet::kSucceed) << QString() << "上传完成：{\"code\":0}，";
        QTest::newRow("failure") << int(RecordingUploadNet::kFail) << kDumpA << "上传失败======：{\"code\":500}";
    }

    void replyDecides() {
        QFETCH(int, answer);
        QFETCH(QString, stored_after);
        QFETCH(QString, log_line);
        net_->Script({static_cast<RecordingUploadNet::Answer>(answer)});
        CrashLogUtils::GetInstance()->UploadCrashLogWithProFile(kDumpA, -1, false);
        // The outcome line is the signal that the reply was handled. The checks below are not
        // retried, so the zip and the stored id must be settled by the time this line is seen.
        QTRY_COMPARE_WITH_TIMEOUT(CountLines(log_line), 1, kWait);
        QVERIFY(CountLines("[LOG_CAT_NETWORK]") >= 2);  // progress, then the outcome
        QVERIFY(!QFileInfo::exists(CrashLogUtils::ZipPath(kDumpA)));
        // Only the zip goes away. The staged copy of the dump stays after success and after
        // failure.
        QVERIFY(QFileInfo::exists(QDir(CrashLogUtils::StagingDir(kDumpA)).filePath(kDumpA + ".dmp")));
        QCOMPARE(StoredDumpId(), stored_after);
    }

    void dumpDeletedBeforeUpload() {
        QVERIFY(QFile::remove(DumpPath(kDumpA)));
        const int before = net_->Count();
        CrashLogUtils::GetInstance()->UploadCrashLogWithProFile(kDumpA, 3, true);
        // Compared without waiting: with no dump to send, the id must be cleared before the call
        // returns, as no reply will come to do it.
        QCOMPARE(StoredDumpId(), QString());
        QVERIFY(!QFileInfo::exists(CrashLogUtils::ZipPath(kDumpA)));
        // Runs the event loop briefly, so that a request queued by mistake would show up in the
        // count.
        QTest::qWait(50);
        QCOMPARE(net_->Count(), before);
    }

    void idThatIsNoDumpIdTouchesNothing() {
        // Read from the settings file: it must not reach outside the dump folder.
        const QString victim = QDir(CrashLogUtils::DumpDir()).filePath("../victim/keep.txt");
        QVERIFY(WriteFile(victim, "keep"));
        StoreDumpId("x/../../victim");
        const int before = net_->Count();
        // QTest fails the test if this warning does not appear, so the line also checks that the
        // id was refused for its form.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a dump id"));
        CrashLogUtils::GetInstance()->UploadCrashLogWithProFile("x/../../victim", 3, true);
        QVERIFY(QFileInfo::exists(victim));
        QCOMPARE(StoredDumpId(), QString());
        QTest::qWait(50);
        QCOMPARE(net_->Count(), before);
        // This folder lies outside the dump folder, so init() would not remove it.
        QDir(QFileInfo(victim).absolutePath()).removeRecursively();
    }

    void twoUploadsInOneRun() {
        QVERIFY(WriteFile(DumpPath(kDumpB), "report B"));
        // Answers are used in the order of the requests: A's is held back until ReplyHeld(), B's
        // fails.
        net_->Script({RecordingUploadNet::kHold, RecordingUploadNet::kFail});
        const int before = net_->Count();
        CrashLogUtils* utils = CrashLogUtils::GetInstance();
        utils->UploadCrashLogWithProFile(kDumpA, -1, false);
        // A must be on its way before B starts; otherwise the test would not show B queuing behind
        // an unanswered upload.
        QTRY_COMPARE_WITH_TIMEOUT(net_->Count(), before + 1, kWait);
        // A newer crash log is pending when the second upload starts.
        StoreDumpId(kDumpB);
        utils->UploadCrashLogWithProFile(kDumpB, -1, false);
        utils->UploadCrashLogWithProFile(kDumpA, -1, false);  // on its way already: ignored
        QTest::qWait(50);
        QCOMPARE(net_->Count(), before + 1);  // B waits for A's answer
        // B is already packed while it waits; only its request is held back.
        QVERIFY(QFileInfo::exists(CrashLogUtils::ZipPath(kDumpB)));

        net_->ReplyHeld(RecordingUploadNet::kSucceed);
        QTRY_COMPARE_WITH_TIMEOUT(net_->Count(), before + 2, kWait);
        QCOMPARE(net_->Requests().constLast().zip_path, CrashLogUtils::ZipPath(kDumpB));
        QVERIFY(net_->Requests().constLast().zip_existed);
        // One failure and one success for two uploads: a reply passed to both uploads would make
        // these counts two.
        QTRY_COMPARE_WITH_TIMEOUT(CountLines("上传失败"), 1, kWait);
        QCOMPARE(CountLines("上传完成"), 1);
        QVERIFY(!QFileInfo::exists(CrashLogUtils::ZipPath(kDumpA)));
        QVERIFY(!QFileInfo::exists(CrashLogUtils::ZipPath(kDumpB)));
        // A's success did not settle B, and B's failure keeps it for the next start.
        QCOMPARE(StoredDumpId(), kDumpB);
    }

private:
    // Adds up debug and warning lines, so a test need not know at which of the two levels an
    // outcome is logged.
    int CountLines(const QString& part) const {
        return log_->Count(QtDebugMsg, part) + log_->Count(QtWarningMsg, part);
    }

    QTemporaryDir settings_dir_;
    RecordingUploadNet* net_ = nullptr;
    std::unique_ptr<test::MessageLog> log_;  // after QTest's handler: made in initTestCase
};

// Runs without a GUI but with a core application, whose event loop the waiting macros need.
QTEST_GUILESS_MAIN(TestCrashLogUtils)
#include "test_crash_log_utils.moc"
