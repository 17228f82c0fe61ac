// The text input dialog with real keys and clicks: "确定" hands back exactly
// the text shown (line breaks, blanks, markup-looking text), Return breaks a
// line instead of confirming, Ctrl+Return confirms, Tab leaves the text for
// the buttons and Ctrl+Tab writes a tab; "取消", the close button and Escape
// emit nothing, and the initial content is selected so typing replaces it.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "view/common/OpEditDialog.h"
#include "view/common/QuietOffscreen.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// Takes a plain QWidget so it also serves the modal window handed over in execRoad. The lookup is
// by object name and gives nullptr when there is no such child.
QTextEdit* Field(QWidget* dialog) {
    return dialog->findChild<QTextEdit*>(QStringLiteral("content_line_edit"));
}

QPushButton* Button(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

// The dialogs are made with new because closing deletes them, and a QPointer tells when that has
// happened. A test that leaves its dialog open deletes it itself.
class TestOpEditDialog : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void form() {
        QPointer<OpEditDialog> dialog = new OpEditDialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("vynoa__OpEditDialog"));
        // Equal minimum and maximum sizes mean that the dialog cannot be resized.
        QCOMPARE(dialog->minimumSize(), QSize(500, 250));
        QCOMPARE(dialog->maximumSize(), QSize(500, 250));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Window types share bits: Qt::Tool contains all the bits of Qt::Dialog, so testing for a
        // single flag could not tell them apart. The type is masked out and compared as a whole.
        QCOMPARE(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        auto* title = dialog->findChild<QLabel*>(QStringLiteral("op_title"));
        QCOMPARE(title->text(), QStringLiteral("询问弹窗"));
        dialog->SetTitle(QStringLiteral("编辑全部歌词"));
        QCOMPARE(title->text(), QStringLiteral("编辑全部歌词"));
        QCOMPARE(Button(dialog, "cancel_bt")->text(), QStringLiteral("取消"));
        QCOMPARE(Button(dialog, "confirm_bt")->text(), QStringLiteral("确定"));
        // With rich text refused, pasted content arrives as plain text.
        QVERIFY(!Field(dialog)->acceptRichText());
        QCOMPARE(Field(dialog)->contextMenuPolicy(), Qt::NoContextMenu);
        delete dialog;
    }

    // An empty "typed" leaves the initial content untouched, so those rows check that a text set
    // by the program comes back unchanged. The other rows check what the keys produce.
    void confirmsExactText_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("emitted");
        // Typing replaces the selected initial content; Return breaks lines.
        QTest::newRow("line breaks") << "旧歌词" << "你好\n世界\n" << "你好\n世界\n";
        QTest::newRow("blanks kept") << "" << "  a  b " << "  a  b ";
        QTest::newRow("a word over two lines") << "x" << "ha\nppy" << "ha\nppy";
        // Text that looks like markup is where a text field might switch to rich text, showing
        // only x and losing the tags.
        QTest::newRow("markup unchanged") << "<b>x</b>" << "" << "<b>x</b>";
        QTest::newRow("half a tag unchanged") << "a<b" << "" << "a<b";
        QTest::newRow("entities unchanged") << "&amp; <br>" << "" << "&amp; <br>";
        QTest::newRow("lines unchanged") << " 你\n\n好 " << "" << " 你\n\n好 ";
        QTest::newRow("typed markup") << "" << "<i>啊</i>" << "<i>啊</i>";
        // An empty text is confirmed like any other: the signal is still sent, with an empty
        // string.
        QTest::newRow("empty") << "" << "" << "";
    }
    void confirmsExactText() {
        QFETCH(QString, content);
        QFETCH(QString, typed);
        QFETCH(QString, emitted);
        QPointer<OpEditDialog> dialog = new OpEditDialog;
        dialog->SetContent(content);
        QSignalSpy confirmed(dialog.data(), &OpEditDialog::ConfirmContent);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // Compared before any key is typed, so a text altered by SetContent is told apart from one
        // altered on its way out.
        QCOMPARE(Field(dialog)->toPlainText(), content);
        test::TypeText(Field(dialog), typed);
        // Return never confirmed on its own.
        QCOMPARE(confirmed.count(), 0);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(Button(dialog, "confirm_bt"), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.first().first().toString(), emitted);
        QCOMPARE(finished.count(), 1);
        // The dialog ends as accepted, and only once, in addition to handing over the text.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    void closesSilently_data() {
        // The object name of the button to click. The Escape row has no button and leaves it
        // empty.
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel_bt";
        QTest::newRow("close button") << "close_bt";
        QTest::newRow("Escape") << "";
    }
    void closesSilently() {
        QFETCH(QString, how);
        QPointer<OpEditDialog> dialog = new OpEditDialog;
        dialog->SetContent(QStringLiteral("你好"));
        QSignalSpy confirmed(dialog.data(), &OpEditDialog::ConfirmContent);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // Typed first so that the dialog is dismissed with a changed text, which must be dropped
        // without a signal.
        QTest::keyClicks(Field(dialog), QStringLiteral("abc"));
        if (how.isEmpty()) {
            // Sent to the text field, not to the dialog, because that is where the focus is when a
            // user presses it. The key has to get from there to the dialog.
            QTest::keyClick(Field(dialog), Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(how), Qt::LeftButton);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(confirmed.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
    }

    void initialContentSelected() {
        QPointer<OpEditDialog> dialog = new OpEditDialog;
        dialog->SetContent(QStringLiteral("你好\n世界"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QVERIFY(Field(dialog)->hasFocus());
        // A line break shows in a selection as the paragraph separator.
        QCOMPARE(Field(dialog)->textCursor().selectedText(), QStringLiteral("你好\u2029世界"));
        // One key replaces both lines, which proves that the selection covers the whole text and
        // not just the first line.
        QTest::keyClicks(Field(dialog), QStringLiteral("x"));
        QCOMPARE(Field(dialog)->toPlainText(), QStringLiteral("x"));
        delete dialog;
    }

    // Keys in the text as the lyrics editor opens it ("编辑全部歌词", the text
    // selected): the focus after them, the text, and what was confirmed.
    void keysInTheText_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");      // "": the dialog closed
        QTest::addColumn<QString>("text");       // the field's, or the one confirmed
        QTest::addColumn<bool>("confirmed");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Tab leaves for the buttons") << int(Qt::Key_Tab) << 0 << "cancel_bt" << "啦啦" << false;
        // Shift+Tab reaches a widget as Key_Backtab with Shift held, so the row sends that pair.
        // Tab and Backtab land on different buttons, the neighbours of the field in the tab order.
        QTest::newRow("Backtab leaves too") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "close_bt" << "啦啦"
                                            << false;
        QTest::newRow("Ctrl+Tab writes a tab") << int(Qt::Key_Tab) << ctrl << "content_line_edit" << "啦啦\t" << false;
        QTest::newRow("Return breaks a line") << int(Qt::Key_Return) << 0 << "content_line_edit" << "啦啦\n" << false;
        QTest::newRow("keypad Enter breaks a line")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "content_line_edit" << "啦啦\n" << false;
        // The confirmed text has no line break at its end: with Ctrl held, Return must not also
        // write into the field.
        QTest::newRow("Ctrl+Return confirms") << int(Qt::Key_Return) << ctrl << "" << "啦啦" << true;
        QTest::newRow("Ctrl+keypad Enter confirms")
            << int(Qt::Key_Enter) << int(ctrl | Qt::KeypadModifier) << "" << "啦啦" << true;
    }
    void keysInTheText() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(QString, text);
        QFETCH(bool, confirmed);
        QPointer<OpEditDialog> dialog = new OpEditDialog;
        dialog->SetTitle(QStringLiteral("编辑全部歌词"));
        dialog->SetContent(QStringLiteral("啦啦"));
        QSignalSpy confirm(dialog.data(), &OpEditDialog::ConfirmContent);
        // The window has to be active, not merely visible, since QApplication::focusWidget() knows
        // a focus only in the active window.
        QVERIFY(test::ShowActive(dialog));
        QVERIFY(Field(dialog)->hasFocus());
        // With the text still selected, Return would replace it and leave just a line break
        // instead of "啦啦\n".
        QTest::keyClick(Field(dialog), Qt::Key_End);  // the selection gone, the cursor at the end
        QTest::keyClick(Field(dialog), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A confirmed dialog is on its way out, so its field and focus are not looked at. The text
        // is taken from the signal instead.
        if (confirmed) {
            QCOMPARE(confirm.count(), 1);
            QCOMPARE(confirm.first().first().toString(), text);
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);
            return;
        }
        QCOMPARE(confirm.count(), 0);
        QVERIFY(dialog->isVisible());
        // focusWidget() is null when nothing has the focus. The empty name then fails the
        // comparison instead of crashing the test.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(Field(dialog)->toPlainText(), text);
        delete dialog;
    }

    // The openers' road: exec() without a parent, the handler connected with
    // the dialog as context runs before exec() returns.
    void execRoad() {
        auto* dialog = new OpEditDialog;
        // The dialog deletes itself once it is closed, so after exec() only this guard may be
        // asked, not the raw pointer.
        QPointer<OpEditDialog> guard = dialog;
        dialog->SetTitle(QStringLiteral("修改名称"));
        dialog->SetContent(QStringLiteral("片段1"));
        QString got;
        connect(dialog, &OpEditDialog::ConfirmContent, dialog, [&got](const QString& text) { got = text; });
        // Has to exist before exec(), which blocks in its own event loop until the dialog closes.
        // The typed name replaces the selected initial one.
        test::ModalAnswerer answer(
            [](QWidget* modal) {
                test::TypeText(Field(modal), QStringLiteral("副歌"));
                QTest::mouseClick(Button(modal, "confirm_bt"), Qt::LeftButton);
            },
            test::kViewWaitMs, "vynoa::OpEditDialog");
        dialog->exec();
        // Tells an answered dialog from one that ran into the time limit, which the text alone
        // would not explain.
        QVERIFY(answer.Answered());
        QCOMPARE(got, QStringLiteral("副歌"));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), test::kViewWaitMs);
    }
};

QTEST_MAIN(TestOpEditDialog)
#include "test_op_edit_dialog.moc"
