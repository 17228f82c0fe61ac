// Every dialog with a title bar of its own carries the text that bar shows
// as its window title: the window list and screen readers (which read the
// window title and the accessible name of the window) name it as the user
// sees it, never after its class.
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextDocumentFragment>

#include <functional>
#include <memory>

#include "models/records/AppVersionInfo.h"
#include "view/common/OpEditDialog.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/AboutVnDialog.h"
#include "view/create/BPMSettingDialog.h"
#include "view/create/CoverFrameNoteDialog.h"
#include "view/create/FeedbackDialog.h"
#include "view/create/PreferencesSettingDialog.h"
#include "view/create/RisingFallingToneDialog.h"
#include "view/create/SaveTipsDialog.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/create/TimeSignatureSettingDialog.h"
#include "view/diagnostics/UploadCrashDialog.h"
#include "view/export/ExportAudioProgressDialog.h"
#include "view/export/ExportAudioSettingDialog.h"
#include "view/home/BlackUserDialog.h"
#include "view/home/CreateAgreement1Dialog.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/common/OpSelDialog.h"
#include "view/home/UpdateVersionDialog.h"
#include "view/home/UserAgreementDialog.h"
#include "view/login/LoginDialog.h"
#include "view/midi/ExportMidiDialog.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/midi/ImportPreDialog.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

using DialogMaker = std::function<QDialog*()>;
// Makes the maker type known to Qt's meta-type system, so it can be a test data column. The macro
// specialises a Qt template and therefore stands outside any namespace.
Q_DECLARE_METATYPE(DialogMaker)

namespace {

// The height of the title bars.
constexpr int kTitleBarHeight = 30;

// The texts the labels in `dialog`'s title bar show, as plain text.
QStringList TitleBarTexts(QDialog* dialog) {
    // Goes by position, not by object name, so it works for every dialog here. Hidden labels are
    // skipped, so the dialog must be shown before the call.
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // A label's own position is relative to its parent, so it is mapped to the dialog first.
        // The second bound drops labels that start in the bar but reach far below it: from y 0, a
        // label 60 high ends at 59 and counts, one 61 high doesn't.
        const QRect place(label->mapTo(dialog, QPoint(0, 0)), label->size());
        if (label->isVisible() && place.top() < kTitleBarHeight && place.bottom() < 2 * kTitleBarHeight &&
            !label->text().isEmpty()) {
            // Strips rich text, so "<b>A</b>" gives "A", and folds line breaks and runs of spaces
            // into single spaces.
            texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText().simplified();
        }
    }
    return texts;
}

}  // namespace

// One test run over a table of dialogs. A new dialog with its own title bar needs one more row: a
// maker and the text its bar shows.
class TestWindowTitles : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void titleIsTheTitleBarsText_data() {
        // Rows hold makers, not dialogs, because the table is filled before the first row runs.
        // Each dialog is then built only for its own row.
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("title");
        QTest::newRow("about") << DialogMaker([] { return new AboutVnDialog; }) << "关于 Vynoa";
        QTest::newRow("feedback") << DialogMaker([] { return new FeedbackDialog; }) << "反馈与建议";
        QTest::newRow("shortcuts") << DialogMaker([] { return new ShortcutKeyShowDialog; }) << "快捷键";
        QTest::newRow("transpose") << DialogMaker([] { return new RisingFallingToneDialog(0); }) << "升降调";
        QTest::newRow("tempo") << DialogMaker([] { return new BPMSettingDialog; }) << "曲速设置";
        QTest::newRow("time signature") << DialogMaker([] { return new TimeSignatureSettingDialog; }) << "拍号设置";
        QTest::newRow("save prompt") << DialogMaker([] { return new SaveTipsDialog; }) << "工程尚未保存";
        QTest::newRow("audio export") << DialogMaker([] { return new ExportAudioSettingDialog; }) << "导出设置";
        QTest::newRow("MIDI export") << DialogMaker([] { return new ExportMidiDialog; }) << "MIDI 导出设置";
        QTest::newRow("MIDI import") << DialogMaker([] { return new ImportMidiDialog; }) << "导入midi";
        QTest::newRow("MIDI track choice") << DialogMaker([] { return new ImportPreDialog; }) << "导入";
        QTest::newRow("preferences") << DialogMaker([] { return new PreferencesSettingDialog(nullptr, false); })
                                     << "偏好设置";
        QTest::newRow("creation notice") << DialogMaker([] { return new CreateAgreement1Dialog; }) << "Vynoa 3";
        QTest::newRow("user agreement") << DialogMaker([] { return new UserAgreementDialog; }) << "关于 Vynoa 3";
        QTest::newRow("note on a frame edge") << DialogMaker([] { return new CoverFrameNoteDialog; })
                                              << "音符位于Frame边界";
        QTest::newRow("two choices") << DialogMaker([] {
            return new OpSelDialog(QStringLiteral("删除轨道"), QStringLiteral("内容"));
        }) << "删除轨道";
        // The title is set after construction here, so this row also checks that SetTitle()
        // updates the window title along with the label.
        QTest::newRow("text input") << DialogMaker([] {
            auto* dialog = new OpEditDialog;
            dialog->SetTitle(QStringLiteral("输入歌词"));
            return dialog;
        }) << "输入歌词";
        // An empty version record is enough, since the title doesn't depend on its contents.
        QTest::newRow("update") << DialogMaker([] { return new UpdateVersionDialog(std::make_shared<AppVersionInfo>()); })
                                << "版本更新";
        QTest::newRow("crash log") << DialogMaker([] { return new UploadCrashDialog(QStringLiteral("dump"), 1); })
                                   << "Vynoa 3问题日志上传";
        QTest::newRow("account closed") << DialogMaker([] { return new BlackUserDialog; }) << "账号已关闭";
        QTest::newRow("delete work") << DialogMaker([] { return new DeleteWorkDialog; }) << "删除工程";
        QTest::newRow("login") << DialogMaker([] { return new LoginDialog; }) << "扫码登录";
    }
    void titleIsTheTitleBarsText() {
        QFETCH(DialogMaker, make);
        QFETCH(QString, title);
        // A QPointer turns null if the dialog deletes itself, which keeps the delete at the end
        // harmless.
        QPointer<QDialog> dialog = make();
        dialog->show();
        // The labels count as visible, and windowHandle() exists, only once the dialog has been
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Comparing whole lists also demands that the bar holds exactly one text; a second label
        // up there would fail the row.
        QCOMPARE(TitleBarTexts(dialog), QStringList{title});
        QCOMPARE(dialog->windowTitle(), title);
        // The widget's title and that of its native window are separate values, so both are
        // checked, then the name that screen readers get.
        QCOMPARE(dialog->windowHandle()->title(), title);
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name), title);
        // Nothing closes the dialog, so it is deleted here and no window is left over for the next
        // row.
        delete dialog;
    }
};

QTEST_MAIN(TestWindowTitles)
#include "test_window_titles.moc"
