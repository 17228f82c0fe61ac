// The two-choice ask dialog with real clicks and keys: "确定" gives 1, "取消",
// the close button and Escape give 0; the texts are the caller's; it is a
// frameless tool window that deletes itself once closed.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "view/common/QuietOffscreen.h"
#include "view/common/OpSelDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

// Runs the dialog through each way of closing it and checks the result code, the separate declined
// signal and the window's set-up. The rows of answers_data feed answers, which opens a fresh
// dialog per row, closes it by a click or a key and then reads the signals from spies attached
// beforehand. buttonTexts looks at a dialog that is never shown.
class TestOpSelDialog : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void answers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("declined");  // SnDeclined came: "取消" only
        QTest::newRow("确定") << "confirm_bt" << 1 << false;
        QTest::newRow("取消") << "cancel_bt" << 0 << true;
        QTest::newRow("close button") << "close_bt" << 0 << false;
        // An empty name stands for no button: answers() then presses Escape instead of looking for
        // a child to click.
        QTest::newRow("Escape") << "" << 0 << false;
    }
    void answers() {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, declined);
        QWidget parent;
        parent.show();
        // The dialog goes away by itself, so it lives on the heap and the QPointer turns null when
        // that happens.
        QPointer<OpSelDialog> dialog = new OpSelDialog(QStringLiteral("恢复工程文件"), QStringLiteral("是否恢复？"), &parent);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QSignalSpy declines(dialog.data(), &OpSelDialog::SnDeclined);
        // open() returns at once, where exec() would block before the test could click; it also
        // makes the dialog window modal, as checked below.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("op_title"))->text(), QStringLiteral("恢复工程文件"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("op_content"))->text(), QStringLiteral("是否恢复？"));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Window types share bits, so the masked value is compared whole; testFlag(Qt::Tool) could
        // not rule out a type that contains those bits.
        QCOMPARE(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);

        if (how.isEmpty()) {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        } else {
            auto* button = dialog->findChild<QPushButton*>(how);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QCOMPARE(declines.count(), declined ? 1 : 0);
        // Deleted once closed.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    void buttonTexts() {
        OpSelDialog* dialog = new OpSelDialog(QString(), QString());
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("confirm_bt"))->text(), QStringLiteral("确定"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancel_bt"))->text(), QStringLiteral("取消"));
        QCOMPARE(dialog->minimumSize(), QSize(360, 180));
        QCOMPARE(dialog->maximumWidth(), 386);
        // Never shown or closed, and without a parent, so it is deleted by hand.
        delete dialog;
    }
};

QTEST_MAIN(TestOpSelDialog)
#include "test_op_sel_dialog.moc"
