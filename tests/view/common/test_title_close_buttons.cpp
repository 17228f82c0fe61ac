// The close button of every small dialog with a title bar of its own,
// against the preferences dialog's: the button's pixels, taken on the title
// bar it stands on, are the title's colour with the cross on it (not the
// platform's light button face, a white square on the dark title), and are
// the same as the preferences dialog's; the button is named for screen
// readers. The look is what is tested here, so the pixels are read.
#include <QAccessible>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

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
#include "view/home/BlackUserDialog.h"
#include "view/common/OpSelDialog.h"
#include "view/home/UpdateVersionDialog.h"
#include "view/login/LoginDialog.h"
#include "view/midi/ImportPreDialog.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

using DialogMaker = std::function<QDialog*()>;
Q_DECLARE_METATYPE(DialogMaker)

namespace {

// The title bars' colour.
const QColor kTitleColour(0x1C, 0x1F, 0x22);

// The close button of a shown `dialog` as it shows on screen, on its title
// bar (whose colour may come from the dialog's card).
QImage CloseButtonOnTitle(QDialog* dialog) {
    auto* button = dialog->findChild<QPushButton*>(QStringLiteral("close_bt"));
    if (!button) {
        return {};
    }
    const QRect place(button->mapTo(dialog, QPoint(0, 0)), button->size());
    return dialog->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
}

bool Show(QDialog* dialog) {
    dialog->show();
    return QTest::qWaitForWindowExposed(dialog);
}

}  // namespace

class TestTitleCloseButtons : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QPointer<QDialog> preferences = new PreferencesSettingDialog(nullptr, false);
        QVERIFY(Show(preferences));
        preferences_close_ = CloseButtonOnTitle(preferences);
        delete preferences;
        QCOMPARE(preferences_close_.size(), QSize(10, 10));
    }

    void drawnAsInPreferences_data() {
        QTest::addColumn<DialogMaker>("make");
        QTest::newRow("关于") << DialogMaker([] { return new AboutVnDialog; });
        QTest::newRow("反馈与建议") << DialogMaker([] { return new FeedbackDialog; });
        QTest::newRow("升降调") << DialogMaker([] { return new RisingFallingToneDialog(0); });
        QTest::newRow("快捷键") << DialogMaker([] { return new ShortcutKeyShowDialog; });
        QTest::newRow("工程尚未保存") << DialogMaker([] { return new SaveTipsDialog; });
        QTest::newRow("曲速设置") << DialogMaker([] { return new BPMSettingDialog; });
        QTest::newRow("拍号设置") << DialogMaker([] { return new TimeSignatureSettingDialog; });
        QTest::newRow("note boundary") << DialogMaker([] { return new CoverFrameNoteDialog; });
        QTest::newRow("two choices") << DialogMaker([] { return new OpSelDialog(QStringLiteral("标题"), QStringLiteral("内容")); });
        QTest::newRow("update") << DialogMaker([] { return new UpdateVersionDialog(std::make_shared<AppVersionInfo>()); });
        QTest::newRow("crash log") << DialogMaker([] { return new UploadCrashDialog(QStringLiteral("dump"), 1); });
        QTest::newRow("text input") << DialogMaker([] { return new OpEditDialog; });
        QTest::newRow("account closed") << DialogMaker([] { return new BlackUserDialog; });
        QTest::newRow("login") << DialogMaker([] { return new LoginDialog; });
        QTest::newRow("MIDI import") << DialogMaker([] { return new ImportPreDialog; });
    }
    void drawnAsInPreferences() {
        QFETCH(DialogMaker, make);
        QPointer<QDialog> dialog = make();
        QVERIFY(Show(dialog));
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("close_bt"));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        const QImage shot = CloseButtonOnTitle(dialog);
        QCOMPARE(shot.size(), QSize(10, 10));
        // The cross runs from corner to corner: the middles of the edges
        // lie between its arms, where the title shows.
        for (const QPoint edge : {QPoint(5, 0), QPoint(0, 5), QPoint(9, 5), QPoint(5, 9)}) {
            QCOMPARE(shot.pixelColor(edge), kTitleColour);
        }
        // The cross is drawn: light pixels in the middle.
        QVERIFY(qGray(shot.pixel(5, 5)) > 128);
        QCOMPARE(shot, preferences_close_);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("关闭"));
        delete dialog;
    }

private:
    QImage preferences_close_;
};

QTEST_MAIN(TestTitleCloseButtons)
#include "test_title_close_buttons.moc"
