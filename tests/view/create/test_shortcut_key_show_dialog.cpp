// The shortcut list and the editor's key table behind it: one row per
// command of the table in seven groups with six separators, rows that take
// no selection or click, key caps that name keys as words on one line, the
// keys shown being the table's (octaves on Shift+Up and Shift+Down, snap on
// the backquote, the play key and the anchor and vibrato tools listed, no
// pause row), the table's own keys, the same on every desktop (save-as
// Ctrl+Shift+S, redo Ctrl+Y, no quit key) with no key on two commands, and
// the close button ending exec() as it deletes the dialog. That the table
// is what the window binds is tested with the window (test_editor_menu_bar),
// that each listed key reaches its binding there in
// test_editor_control_keys.
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "view/common/QuietOffscreen.h"
#include "view/common/EditorKeys.h"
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
        QTest::newRow("two characters") << "F1" << "F1";
        QTest::newRow("three characters") << "Esc" << "Esc";
        QTest::newRow("four characters") << "Home" << "Home";
        QTest::newRow("five characters") << "Space" << "Space";
        QTest::newRow("Ctrl text") << "Ctrl+Z" << "Ctrl+Z";
        QTest::newRow("several keys") << "` / ·" << "` / ·";
    }
    void keyTextRule() {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        const ShortcutKeyItem item = ShortcutKeyShowDialog::MakeKeyItem(QStringLiteral("名"), key);
        QCOMPARE(item.name, QStringLiteral("名"));
        QCOMPARE(item.key, shown);
    }

    void keyCapText_data() {
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QList<QKeySequence>{} << "";
        QTest::newRow("one") << QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+D"))} << "Ctrl+D";
        QTest::newRow("delete and backspace, in key order")
            << QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)} << "back / del";
        QTest::newRow("redo") << QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                                     QKeySequence(QStringLiteral("Ctrl+Y"))}
                              << "Ctrl+Y / Ctrl+Shift+Z";
        QTest::newRow("backquote and middle dot")
            << QList<QKeySequence>{QKeySequence(Qt::Key_periodcentered), QKeySequence(Qt::Key_QuoteLeft)}
            << "` / ·";
    }
    void keyCapText() {
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QString, shown);
        QCOMPARE(ShortcutKeyShowDialog::KeyCapText(keys), shown);
    }

    // One row per command of the key table in seven groups, none enabled;
    // the names in order and the keys of the rows the list used to get
    // wrong or leave out.
    void rows() {
        QPointer<ShortcutKeyShowDialog> dialog = new ShortcutKeyShowDialog;
        QCOMPARE(dialog->objectName(), QStringLiteral("vynoa__ShortcutKeyShowDialog"));
        QCOMPARE(dialog->minimumSize(), QSize(300, 450));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QListWidget* list = List(dialog);
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QList<int> separators;
        QStringList names;
        QHash<QString, QString> keys;
        for (int i = 0; i < list->count(); ++i) {
            QVERIFY2(!(list->item(i)->flags() & Qt::ItemIsEnabled), qPrintable(QString::number(i)));
            const QPair<QString, QString> texts = RowTexts(list, i);
            if (texts.first.isEmpty()) {
                separators << i;
                QCOMPARE(list->item(i)->sizeHint(), QSize(240, 1));
            } else {
                names << texts.first;
                keys.insert(texts.first, texts.second);
                // A key name is a word on one line: a label draws a line
                // break or another control character as a blank ("S p a c e").
                for (const QChar c : texts.second) {
                    QVERIFY2(c.category() != QChar::Other_Control, qPrintable(texts.second));
                }
                QCOMPARE(list->item(i)->sizeHint(), QSize(240, 22));
            }
        }
        const QStringList expected{
            "删除", "撤销", "恢复", "复制", "粘贴", "克隆", "剪切", "全选", "取消选择", "分割",
            "新建工程", "打开工程", "保存", "另存为", "退出工程/软件", "偏好设置",
            "选中", "画笔", "橡皮", "分割", "锚点", "颤音",
            "添加换气", "升八度", "降八度", "升半音", "降半音", "左移一格", "右移一格",
            "吸附", "1/4 音符", "1/8 音符", "1/16 音符", "1/32 音符", "1/64 音符", "1/128 音符", "三连音",
            "音高调节", "音素调节", "参数调节",
            "播放/暂停"};
        QCOMPARE(names, expected);
        QCOMPARE(names.size(), EditorKeys::AllCommands().size());
        QCOMPARE(list->count(), 47);
        // Directly after "分割", "偏好设置", "颤音", "右移一格", "三连音" and
        // "参数调节" (each index counts the separators before it).
        QCOMPARE(separators, (QList<int>{10, 17, 24, 32, 41, 45}));

        QCOMPARE(RowTexts(list, 0), qMakePair(QStringLiteral("删除"), QStringLiteral("back / del")));
        QCOMPARE(keys.value("撤销"), QStringLiteral("Ctrl+Z"));
        QCOMPARE(keys.value("恢复"), QStringLiteral("Ctrl+Y / Ctrl+Shift+Z"));
        QCOMPARE(keys.value("克隆"), QStringLiteral("Ctrl+D"));
        QCOMPARE(RowTexts(list, 9), qMakePair(QStringLiteral("分割"), QStringLiteral("Ctrl+E")));
        QCOMPARE(keys.value("取消选择"), QStringLiteral("Esc"));
        // The program's own keys, whatever the desktop's key scheme names.
        QCOMPARE(keys.value("新建工程"), QStringLiteral("Ctrl+N"));
        QCOMPARE(keys.value("打开工程"), QStringLiteral("Ctrl+O"));
        QCOMPARE(keys.value("保存"), QStringLiteral("Ctrl+S"));
        QCOMPARE(keys.value("另存为"), QStringLiteral("Ctrl+Shift+S"));
        QCOMPARE(keys.value("偏好设置"), QStringLiteral("Ctrl+,"));
        QCOMPARE(keys.value("全选"), QStringLiteral("Ctrl+A"));
        QCOMPARE(keys.value("剪切"), QStringLiteral("Ctrl+X"));
        QCOMPARE(keys.value("复制"), QStringLiteral("Ctrl+C"));
        QCOMPARE(keys.value("粘贴"), QStringLiteral("Ctrl+V"));
        QCOMPARE(keys.value("退出工程/软件"), QStringLiteral("暂无"));
        QCOMPARE(RowTexts(list, 18), qMakePair(QStringLiteral("选中"), QStringLiteral("F1")));
        QCOMPARE(RowTexts(list, 21), qMakePair(QStringLiteral("分割"), QStringLiteral("F4")));
        QCOMPARE(keys.value("锚点"), QStringLiteral("F5"));
        QCOMPARE(keys.value("颤音"), QStringLiteral("F6"));
        QCOMPARE(keys.value("添加换气"), QStringLiteral("V"));
        QVERIFY(!names.contains(QStringLiteral("添加停顿")));
        QCOMPARE(keys.value("升八度"), QStringLiteral("Shift+Up"));
        QCOMPARE(keys.value("降八度"), QStringLiteral("Shift+Down"));
        QCOMPARE(keys.value("升半音"), QStringLiteral("Up"));
        QCOMPARE(keys.value("右移一格"), QStringLiteral("Right"));
        QCOMPARE(keys.value("吸附"), QStringLiteral("` / ·"));
        QCOMPARE(keys.value("1/4 音符"), QStringLiteral("1"));
        QCOMPARE(keys.value("1/128 音符"), QStringLiteral("6"));
        QCOMPARE(keys.value("三连音"), QStringLiteral("T"));
        QCOMPARE(keys.value("参数调节"), QStringLiteral("E"));
        QCOMPARE(keys.value("播放/暂停"), QStringLiteral("Space"));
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

    // It opens with the focus on the list: the page keys, the arrows, Home
    // and End scroll it; Return closes the dialog.
    void keysScrollTheList() {
        QPointer<ShortcutKeyShowDialog> dialog = new ShortcutKeyShowDialog;
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QVERIFY(test::ShowActive(dialog));
        QListWidget* list = List(dialog);
        QVERIFY(list->hasFocus());
        QScrollBar* bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(list, Qt::Key_PageDown);
        const int page = bar->value();
        QVERIFY(page > 0);
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(bar->value() > page);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(bar->value(), page);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(list->currentRow(), -1);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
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
        QCOMPARE(EditorKeys::AllCommands().size(), 41);
    }
};

QTEST_MAIN(TestShortcutKeyShowDialog)
#include "test_shortcut_key_show_dialog.moc"
