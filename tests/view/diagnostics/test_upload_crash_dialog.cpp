// The crash-log question, offscreen with real clicks: allow with and
// without the project box (settings, the zip's entries), refuse, the close
// button, and "查看日志" through a file-URL handler of the test's.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/diagnostics/CrashLogUtils.h"
#include "models/diagnostics/DiagnosticsSettings.h"
#include "models/provider/ModelProvider.h"
#include "models/support/RecordingUploadNet.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/QuietOffscreen.h"
#include "view/diagnostics/UploadCrashDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/UrlRecorder.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using test::RecordingUploadNet;

namespace {

// Opens a fresh dialog for each case on one dump file, one project backup and known settings, then
// reads the outcome from the stored settings, the dialog's signals and a recording uploader. The
// settings hub is set up once and shared by the cases, so init() has to put back the values a case
// may have changed. An answered dialog closes and deletes itself, which is why the cases hold it
// through a guarded pointer and wait for that pointer to become null. This id names the dump file
// and is also the stored "latest dump" value.
const QString kDumpId = QStringLiteral("3d8f1a2b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");
constexpr int kWorkId = 512;

// Creates the parent folders first, since opening a file for writing does not. A write shorter
// than the given bytes counts as a failure.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing key reads as "absent", which differs from an empty value and from the "unchanged"
// marker, so a cleared setting can be told from one that was never stored.
QVariant Setting(const char* key) {
    return ModelProvider::GetInstance()->GetStringValue(SETTING_GROUP_CRASH_LOG, key, QStringLiteral("absent"));
}

}  // namespace

class TestUploadCrashDialog : public test::ViewTestCase {
    Q_OBJECT
protected:
    // Removes a dialog that a case left open. After an answer the pointer is already null and the
    // delete does nothing.
    void tidyUp() override { delete dialog_.data(); }

    void tidyUpAtEnd() override { RecordingUploadNet::ReleaseProcessHub(); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        // Has to run before the first init(), which writes its settings through the hub set up
        // here, and after the folder is known to be valid.
        net_ = RecordingUploadNet::InitProcessHub(settings_dir_.path());
    }

    void init() {
        // Dumps of the previous case go first, so that the folder holds just the one report
        // written next.
        QDir(CrashLogUtils::DumpDir()).removeRecursively();
        QVERIFY(WriteFile(QDir(CrashLogUtils::DumpDir()).filePath(kDumpId + ".dmp"), "report"));
        QVERIFY(WriteFile(UserWorkCenter::GetAutoBackupPath(kWorkId), "project"));
        ModelProvider* hub = ModelProvider::GetInstance();
        hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_LATEST_CRASH_DUMP_ID, kDumpId);
        // The marker is a text that a stored true or false cannot produce, so a refusal can be
        // shown to have left both settings alone.
        hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS, "unchanged");
        hub->SetValue(SETTING_GROUP_CRASH_LOG, SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE, "unchanged");
        dialog_ = new UploadCrashDialog(kDumpId, kWorkId);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_));
    }

    void form() {
        QCOMPARE(dialog_->objectName(), "vynoa__UploadCrashDialog");
        QCOMPARE(dialog_->windowTitle(), "Vynoa 3问题日志上传");  // the title bar's text
        QCOMPARE(dialog_->size(), QSize(360, 260));
        QVERIFY(dialog_->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The mask strips hints such as the frameless one and leaves the window type, which must
        // be exactly Tool.
        QCOMPARE(dialog_->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog_->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(Child<QLabel>("label")->text(), "Vynoa 3问题日志上传");
        QVERIFY(Child<QLabel>("label_2")->text().startsWith("我们检测到了 Vynoa 3 的意外退出"));
        // Both boxes start ticked; allow() relies on this and clicks a box only when its row wants
        // it off.
        QVERIFY(Child<QCheckBox>("upload_project_cb")->isChecked());
        QVERIFY(Child<QCheckBox>("no_rem_cb")->isChecked());
        QCOMPARE(Child<QPushButton>("open_log_bt")->text(), "查看日志");
        QCOMPARE(Child<QPushButton>("cancel_bt")->text(), "拒绝");
        QCOMPARE(Child<QPushButton>("post_bt")->text(), "允许");
    }

    void allow_data() {
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("no_remind");
        QTest::addColumn<QStringList>("entries");
        const QString dump = kDumpId + ".dmp";
        const QString backup = QString::number(kWorkId) + ".vynp3";
        QStringList both{backup, dump};
        // The expected list is in sorted order: "3d8f..." comes before "512.vynp3" because '3'
        // sorts before '5', so the dump stands first although it is listed second.
        both.sort();
        QTest::newRow("both boxes") << true << true << both;
        QTest::newRow("without the project") << false << true << QStringList{dump};
        QTest::newRow("ask again next time") << true << false << both;
    }

    void allow() {
        QFETCH(bool, project);
        QFETCH(bool, no_remind);
        QFETCH(QStringList, entries);
        if (!project) {
            ClickBox("upload_project_cb");
        }
        if (!no_remind) {
            ClickBox("no_rem_cb");
        }
        QCOMPARE(Child<QCheckBox>("upload_project_cb")->isChecked(), project);
        QCOMPARE(Child<QCheckBox>("no_rem_cb")->isChecked(), no_remind);
        // The spy has to exist before the click, because the signal is expected by the time the
        // click returns.
        QSignalSpy accepted(dialog_.data(), &QDialog::accepted);
        const int before = net_->Count();
        QTest::mouseClick(Child<QPushButton>("post_bt"), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(Setting(SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS).toBool(), no_remind);
        QCOMPARE(Setting(SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE).toBool(), project);
        // The settings above are checked directly after the click, while the upload request and
        // the clearing of the dump id arrive later and are polled.
        QTRY_COMPARE_WITH_TIMEOUT(net_->Count(), before + 1, test::kViewWaitMs);
        QCOMPARE(net_->Requests().constLast().entries, entries);
        QTRY_COMPARE_WITH_TIMEOUT(Setting(SETTING_CL_LATEST_CRASH_DUMP_ID).toString(), QString(), test::kViewWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(dialog_.isNull(), test::kViewWaitMs);  // closed and deleted
    }

    void refuse_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("拒绝") << "cancel_bt";
        QTest::newRow("close button") << "close_bt";
    }

    void refuse() {
        QFETCH(QString, button);
        QSignalSpy rejected(dialog_.data(), &QDialog::rejected);
        // Unticks a box first, so that the refusal happens with a choice that differs from the
        // form's initial state.
        ClickBox("no_rem_cb");
        const int before = net_->Count();
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(Setting(SETTING_CL_LATEST_CRASH_DUMP_ID).toString(), QString());
        // The boxes are not stored on a refusal.
        QCOMPARE(Setting(SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS).toString(), "unchanged");
        QCOMPARE(Setting(SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE).toString(), "unchanged");
        QTRY_VERIFY_WITH_TIMEOUT(dialog_.isNull(), test::kViewWaitMs);
        // Checked last: the wait for the deletion has turned the event loop, so a request started
        // late would be counted by now.
        QCOMPARE(net_->Count(), before);
    }

    void openLogShowsDumpFolder() {
        // The recorder must be in place before the click, so that the folder's URL reaches the
        // test and can be compared.
        test::UrlRecorder recorder(QStringLiteral("file"));
        QTest::mouseClick(Child<QPushButton>("open_log_bt"), Qt::LeftButton);
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(CrashLogUtils::DumpDir())});
        // Looking at the log is not an answer: the dialog stays open and the dump id is kept.
        QVERIFY(!dialog_.isNull());
        QVERIFY(dialog_->isVisible());
        QCOMPARE(Setting(SETTING_CL_LATEST_CRASH_DUMP_ID).toString(), kDumpId);
    }

private:
    // Clicks a check box on its indicator, where a user clicks.
    void ClickBox(const QString& name) {
        QCheckBox* box = Child<QCheckBox>(name);
        // The style works out the indicator's rectangle from the box's own geometry and state, in
        // the box's coordinates, which is what mouseClick() expects.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    }

    // A missing child ends the test program through qFatal(), so callers use the result without a
    // null check.
    template <class T>
    T* Child(const QString& name) {
        T* child = dialog_->findChild<T*>(name);
        if (!child) {
            qFatal("no child %s", qPrintable(name));
        }
        return child;
    }

    QTemporaryDir settings_dir_;
    RecordingUploadNet* net_ = nullptr;
    // Becomes null by itself when the dialog deletes itself on closing.
    QPointer<UploadCrashDialog> dialog_;
};

QTEST_MAIN(TestUploadCrashDialog)
#include "test_upload_crash_dialog.moc"
