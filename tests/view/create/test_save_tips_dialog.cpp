// The save prompt with real clicks and keys: each way out and its result
// code ("确认" 1, "不保存" 0, "取消", the header's close button, Escape and
// a window close -1), Return on the focus it opens with (saves) and on a
// focused button (that button), its texts, and that it deletes itself.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "view/common/QuietOffscreen.h"
#include "view/create/SaveTipsDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// The result a Return row reports when the prompt's focus is not in it.
constexpr int kFocusElsewhere = 99;

QPushButton* Button(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

class TestSaveTipsDialog : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void form() {
        QPointer<SaveTipsDialog> dialog = new SaveTipsDialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("vynoa__SaveTipsDialog"));
        QCOMPARE(dialog->minimumSize(), QSize(360, 180));
        QCOMPARE(dialog->maximumSize(), QSize(360, 180));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("工程尚未保存"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(),
                 QStringLiteral("工程尚未保存，您可以保存，或选择不保存直接退出，此操作无法撤销。"));
        QCOMPARE(Button(dialog, "not_save_bt")->text(), QStringLiteral("不保存"));
        QCOMPARE(Button(dialog, "cancel_bt")->text(), QStringLiteral("取消"));
        QCOMPARE(Button(dialog, "save_bt")->text(), QStringLiteral("确认"));
        QVERIFY(!Button(dialog, "not_save_bt")->isDefault());
        delete dialog;
    }

    void resultCodes_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("确认") << "save_bt" << 1;
        QTest::newRow("不保存") << "not_save_bt" << 0;
        QTest::newRow("取消") << "cancel_bt" << -1;
        QTest::newRow("header close button") << "close_bt" << -1;
        // A stray key or the window manager's close must never drop edits.
        QTest::newRow("Escape") << "escape" << -1;
        QTest::newRow("window close") << "close" << -1;
        // Return where the prompt opens its focus is "确认": saved.
        QTest::newRow("Return as opened") << "return" << 1;
        QTest::newRow("Return on 不保存") << "return:not_save_bt" << 0;
        QTest::newRow("Return on 取消") << "return:cancel_bt" << -1;
    }
    void resultCodes() {
        QFETCH(QString, way);
        QFETCH(int, result);
        QWidget parent;
        parent.show();
        QPointer<SaveTipsDialog> dialog = new SaveTipsDialog(&parent);
        test::ModalAnswerer answer(
            [way](QWidget* modal) {
                if (way == QLatin1String("escape")) {
                    QTest::keyClick(modal, Qt::Key_Escape);
                } else if (way == QLatin1String("close")) {
                    modal->close();
                } else if (way.startsWith(QLatin1String("return"))) {
                    // The keys go to the active window (the desktop activates it).
                    QApplication::setActiveWindow(modal);
                    if (way.contains(QLatin1Char(':'))) {
                        Button(modal, qPrintable(way.section(QLatin1Char(':'), 1)))->setFocus(Qt::TabFocusReason);
                    }
                    QWidget* focus = QApplication::focusWidget();
                    if (!focus || !modal->isAncestorOf(focus)) {
                        static_cast<QDialog*>(modal)->done(kFocusElsewhere);
                        return;
                    }
                    QTest::keyClick(focus, Qt::Key_Return);
                } else {
                    QTest::mouseClick(Button(modal, qPrintable(way)), Qt::LeftButton);
                }
            },
            test::kViewWaitMs, "vynoa::SaveTipsDialog");
        QCOMPARE(dialog->exec(), result);
        QVERIFY(answer.Answered());
        // Deleted once exec() has returned: the caller keeps no pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestSaveTipsDialog)
#include "test_save_tips_dialog.moc"
