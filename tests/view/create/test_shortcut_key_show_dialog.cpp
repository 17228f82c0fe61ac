// The shortcut list and the editor's key table behind it: the 31 rows and
// their five separators, rows that take no selection or click, the key-cap
// text rule, the keys shown being the table's, the table's fixed keys (redo
// Ctrl+Y, no quit key) with no key on two commands, and the close button
// ending exec() as it deletes the dialog.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "view/common/QuietOffscreen.h"
#include "view/create/EditorKeys.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

QListWidget* List(QWidget* dialog) {
    return dialog->findChild<QListWidget*>(QStringLiteral("list_widget"));
}

// The row widget's two texts; empty for a separator (no widget).
QPair<QString, QString> RowTexts(QListWidget* list, int index) {
    QWidget* widget = list->itemWidget(list->item(index));
    if (!widget) {
        return {};
    }
    if (widget->isWindow()) {  // a row must sit in the list, not float
        return {QStringLiteral("window"), QString()};
    }
    return {widget->findChild<QLabel*>(QStringLiteral("name_lb"))->text(),
            widget->findChild<QLabel*>(QStringLiteral("key_lb"))->text()};
}

}  // namespace

class TestShortcutKeyShowDialog : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void keyTextRule_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no binding") << "" << "暂无";
        QTest::newRow("one character") << "V" << "V";
        QTest::newRow("two characters") << "F1" << "F\r1";
        QTest::newRow("three characters") << "Del" << "D\re\rl";
        QTest::newRow("four characters") << "Home" << "Home";
        QTest::newRow("five characters") << "Space" << "S\rp\ra\rce";
        QTest::newRow("Ctrl text") << "Ctrl+Z" << "Ctrl+Z";
    }
    void keyTextRule() {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        const ShortcutKeyItem item = ShortcutKeyShowDialog::MakeKeyItem(QStringLiteral("名"), key);
        QCOMPARE(item.name, QStringLiteral("名"));
        QCOMPARE(item.key, shown);
    }

    // 31 rows and 5 separators, none enabled; spot checks of names and keys
    // across the groups, the command rows being the key table's.
    void rows() {
        QPointer<ShortcutKeyShowDialog> dialog = new ShortcutKeyShowDialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("vynoa__ShortcutKeyShowDialog"));
        QCOMPARE(dialog->minimumSize(), QSize(300, 450));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QListWidget* list = List(dialog);
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(list->count(), 36);
        QList<int> separators;
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            QVERIFY2(!(list->item(i)->flags() & Qt::ItemIsEnabled), qPrintable(QString::number(i)));
            const QPair<QString, QString> texts = RowTexts(list, i);
            if (texts.first.isEmpty()) {
                separators << i;
                QCOMPARE(list->item(i)->sizeHint(), QSize(240, 1));
            } else {
                names << texts.first;
                QCOMPARE(list->item(i)->sizeHint(), QSize(240, 22));
            }
        }
        QCOMPARE(names.size(), 31);
        // Directly after "全选", "退出工程/软件", "分割", "降八度" and
        // "1/128 音符" (each index counts the separators before it).
        QCOMPARE(separators, (QList<int>{8, 14, 19, 24, 32}));
        for (const int separator : separators) {
            QVERIFY(!RowTexts(list, separator - 1).first.isEmpty());
        }
        QCOMPARE(RowTexts(list, 7).first, QStringLiteral("全选"));
        QCOMPARE(RowTexts(list, 31).first, QStringLiteral("1/128 音符"));

        QCOMPARE(RowTexts(list, 0), qMakePair(QStringLiteral("删除"), QStringLiteral("back\r/\rdel")));
        QCOMPARE(RowTexts(list, 1), qMakePair(QStringLiteral("撤销"), QStringLiteral("Ctrl+Z")));
        QCOMPARE(RowTexts(list, 2), qMakePair(QStringLiteral("恢复"), QStringLiteral("Ctrl+Y\r/\rCtrl+Shift+Z")));
        QCOMPARE(RowTexts(list, 5), qMakePair(QStringLiteral("克隆"), QStringLiteral("Ctrl+D")));
        QCOMPARE(RowTexts(list, 9), qMakePair(QStringLiteral("新建工程"), EditorKeys::KeyText(EditorCommand::kNew)));
        QCOMPARE(RowTexts(list, 13), qMakePair(QStringLiteral("退出工程/软件"), QStringLiteral("暂无")));
        QCOMPARE(RowTexts(list, 15), qMakePair(QStringLiteral("选中"), QStringLiteral("F\r1")));
        QCOMPARE(RowTexts(list, 18), qMakePair(QStringLiteral("分割"), QStringLiteral("F\r4")));
        QCOMPARE(RowTexts(list, 22), qMakePair(QStringLiteral("升八度"), QStringLiteral("Ctrl+Up")));
        QCOMPARE(RowTexts(list, 25), qMakePair(QStringLiteral("吸附"), QStringLiteral("~")));
        QCOMPARE(RowTexts(list, 35), qMakePair(QStringLiteral("参数调节"), QStringLiteral("E")));
        delete dialog;
    }

    // A click on a row selects nothing and makes no row current.
    void rowsTakeNoClick() {
        QPointer<ShortcutKeyShowDialog> dialog = new ShortcutKeyShowDialog;
        QVERIFY(test::ShowAtSize(dialog, QSize(300, 450)));
        QListWidget* list = List(dialog);
        const QPoint centre = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(list->currentRow(), -1);
        QVERIFY(dialog->isVisible());
        delete dialog;
    }

    // Run as the menu runs it: the close button rejects, and the dialog is
    // gone once exec() has returned.
    void closeButtonRejects() {
        QPointer<ShortcutKeyShowDialog> dialog = new ShortcutKeyShowDialog;
        test::ModalAnswerer answer(
            [](QWidget* modal) {
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("close_bt")), Qt::LeftButton);
            },
            test::kViewWaitMs, "vynoa::ShortcutKeyShowDialog");
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(answer.Answered());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    // The fixed keys, and no key on two commands (one key on two actions
    // fires neither).
    void keyTable() {
        QCOMPARE(EditorKeys::Bindings(EditorCommand::kRedo),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
        QVERIFY(EditorKeys::Bindings(EditorCommand::kQuit).isEmpty());
        QCOMPARE(EditorKeys::KeyText(EditorCommand::kQuit), QString());
        QCOMPARE(EditorKeys::Bindings(EditorCommand::kUndo), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
        // What a Linux desktop means by a key is what it does here: no
        // command answers to a key of the standard binding of another.
        const QList<QPair<EditorCommand, QKeySequence::StandardKey>> meanings{
            {EditorCommand::kUndo, QKeySequence::Undo},   {EditorCommand::kRedo, QKeySequence::Redo},
            {EditorCommand::kCut, QKeySequence::Cut},     {EditorCommand::kCopy, QKeySequence::Copy},
            {EditorCommand::kPaste, QKeySequence::Paste}, {EditorCommand::kSelectAll, QKeySequence::SelectAll},
            {EditorCommand::kSave, QKeySequence::Save},   {EditorCommand::kSaveAs, QKeySequence::SaveAs},
            {EditorCommand::kOpen, QKeySequence::Open},   {EditorCommand::kNew, QKeySequence::New},
            {EditorCommand::kDelete, QKeySequence::Delete}};
        for (const auto& [owner, standard] : meanings) {
            for (const QKeySequence& key : QKeySequence::keyBindings(standard)) {
                for (const EditorCommand command : EditorKeys::AllCommands()) {
                    if (command != owner) {
                        QVERIFY2(!EditorKeys::Bindings(command).contains(key), qPrintable(key.toString()));
                    }
                }
            }
        }
        QVERIFY(EditorKeys::Bindings(EditorCommand::kDelete).contains(QKeySequence(Qt::Key_Backspace)));
        QVERIFY(EditorKeys::Bindings(EditorCommand::kDelete).contains(QKeySequence(Qt::Key_Delete)));
        QCOMPARE(EditorKeys::KeyText(EditorCommand::kClone), QStringLiteral("Ctrl+D"));
        QCOMPARE(EditorKeys::KeyText(EditorCommand::kSplit), QStringLiteral("Ctrl+E"));
        QSet<QKeySequence> seen;
        for (const EditorCommand command : EditorKeys::AllCommands()) {
            for (const QKeySequence& key : EditorKeys::Bindings(command)) {
                QVERIFY2(!key.isEmpty(), qPrintable(QString::number(int(command))));
                QVERIFY2(!seen.contains(key), qPrintable(key.toString()));
                seen.insert(key);
            }
        }
        QCOMPARE(EditorKeys::AllCommands().size(), 16);
    }
};

QTEST_MAIN(TestShortcutKeyShowDialog)
#include "test_shortcut_key_show_dialog.moc"
