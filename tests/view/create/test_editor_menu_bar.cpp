// The editor window's menu bar, offscreen, in the real window over the real
// works centre, the stand-in works database and rendering provider, the
// engine on the null device and the window's own undo stack: the seven menus
// with their entries, separators and keys (those of the key table, none
// used twice, every key of the window from it), the shortcut list naming
// exactly the keys bound, the undo and redo keys, text fields that keep
// their editing keys and every single key typed into them, the read-only
// tempo field keeping what is typed after a click on it, new tracks through
// the track view, the enabled states, the edit menu opened with the mouse
// acting on the view that had the focus, the recent submenu, the view entries following the docks, the
// lanes text, the documents, import and export, and the dialogs the entries
// open.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimeEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUndoView>
#include <QUrl>

#include <memory>
#include <vector>

#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/CreateModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/module/TrackModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/support/FakeWorksDatabase.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/MenuEditObj.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/ButtonKeys.h"
#include "view/create/CreateMainWindow.h"
#include "view/common/EditorKeys.h"
#include "view/create/EditorMenuBar.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/create/TextFieldKeyGuard.h"
#include "view/create/TopBarExport.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoArea.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/AppQuit.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/UrlRecorder.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/UndoWidget.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/Work.h"
#include "works/project/ProjectFileManager.h"

Q_DECLARE_METATYPE(vynoa::EditorCommand)

using namespace vynoa;
using test::kViewWaitMs;

namespace {

constexpr char kSeparator[] = "-";

// A menu's entries in order: a separator as "-", a submenu as its title
// followed by ">".
QStringList Layout(const QMenu* menu) {
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            entries << QLatin1String(kSeparator);
        } else if (action->menu()) {
            entries << action->text() + QLatin1Char('>');
        } else {
            entries << action->text();
        }
    }
    return entries;
}

// An edit that counts its redos, so a test sees which way the stack moved.
class CountedEdit : public QUndoCommand {
public:
    explicit CountedEdit(int* done) : QUndoCommand(QStringLiteral("计数")), done_(done) {}
    void redo() override { ++*done_; }
    void undo() override { --*done_; }

private:
    int* done_;
};

}  // namespace

class TestEditorMenuBar : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir settings_dir_;
    QTemporaryDir works_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    test::FakeWorksDatabase* database_ = nullptr;
    std::unique_ptr<test::FixtureWork> fixture_;
    std::shared_ptr<Work> blank_;
    std::shared_ptr<Work> work_;
    QPointer<CreateMainWindow> window_;

    // The window as the home window builds it, shown and active, with the
    // fixture work opened into it.
    void Build(bool chatters = false) {
        QVERIFY(test::LogInForEditor(chatters));
        window_ = test::BuildEditorWindow();
        ShowAndOpen();
    }

    void ShowAndOpen() {
        QVERIFY(test::ShowAtSize(window_, QSize(1400, 900)));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        test::OpenedWorkSettles settles;
        work_ = fixture_->Open(blank_);
        QVERIFY2(work_, qPrintable(fixture_->Error()));
        QVERIFY(settles.Wait(kViewWaitMs));
    }

    QMenu* Menu(const QString& title) const {
        for (QAction* action : window_->menuBar()->actions()) {
            if (action->text() == title) {
                return action->menu();
            }
        }
        return nullptr;
    }

    // The entry `text` of `menu`, looked for in its submenus too.
    static QAction* EntryIn(const QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action;
            }
            if (action->menu()) {
                if (QAction* inner = EntryIn(action->menu(), text)) {
                    return inner;
                }
            }
        }
        return nullptr;
    }
    QAction* Entry(const QString& menu, const QString& text) const {
        QMenu* found = Menu(menu);
        return found ? EntryIn(found, text) : nullptr;
    }

    // Opens `menu` with a click on the menu bar and clicks `entry` (an empty
    // entry closes the menu); the menu's entries as shown, or empty when it
    // never opened.
    QStringList ChooseFromMenuBar(const QString& menu, const QString& entry) {
        QMenu* found = Menu(menu);
        if (!found) {
            return {};
        }
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(entry), kViewWaitMs, "QMenu");
        QMenuBar* bar = window_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(found->menuAction()).center());
        return answer.WaitAnswered() ? answer.Entries() : QStringList();
    }

    // Opens "文件" with a click on the menu bar, clicks "最近打开" and then
    // the entry of `path` in it (none: both menus close); the submenu's
    // entries as shown (text, path), or empty when it did not open.
    QList<QPair<QString, QString>> ChooseRecent(const QString& path) {
        QMenu* file_menu = Menu(QStringLiteral("文件"));
        QMenu* recent = window_->GetMenuBar()->RecentMenu();
        QList<QPair<QString, QString>> shown;
        test::ModalAnswerer answer(
            [&](QWidget* modal) {
                auto* menu = qobject_cast<QMenu*>(modal);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recent->menuAction()).center());
                if (!QTest::qWaitFor([&] { return recent->isVisible(); }, kViewWaitMs)) {
                    menu->close();
                    return;
                }
                QAction* entry = nullptr;
                for (QAction* action : recent->actions()) {
                    shown << qMakePair(action->text(), action->data().toString());
                    if (action->data().toString() == path) {
                        entry = action;
                    }
                }
                if (entry) {
                    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(entry).center());
                } else {
                    recent->close();
                    menu->close();
                }
            },
            kViewWaitMs, "QMenu");
        QMenuBar* bar = window_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file_menu->menuAction()).center());
        return answer.WaitAnswered() ? shown : QList<QPair<QString, QString>>();
    }

    QUndoStack* Stack() const {
        auto* history = qobject_cast<UndoWidget*>(window_->findChild<QDockWidget*>("dock_undo_list")->widget());
        return history->GetUndoView()->stack();
    }

    TrackArea* Tracks() const { return qobject_cast<TrackArea*>(window_->centralWidget()); }
    PianoArea* Piano() const { return qobject_cast<PianoArea*>(window_->GetPianoDock()->widget()); }
    QLineEdit* TempoField() const { return window_->findChild<QLineEdit*>(QStringLiteral("bpm_edit")); }

    QByteArray Bytes() const { return test::PositionOrderedBytes(work_); }

    // Selects the fixture's pattern in the track view.
    void SelectPattern() {
        const QList<BasePatternItem*> items = Tracks()->GetState()->GetPatternItems();
        QCOMPARE(items.size(), 1);
        items.first()->setSelected(true);
    }

    std::shared_ptr<SingTrack> FirstTrack() const {
        return std::dynamic_pointer_cast<SingTrack>(work_->GetTracks().first());
    }
    std::shared_ptr<SingPattern> FirstPattern() const {
        return std::dynamic_pointer_cast<SingPattern>(FirstTrack()->GetPatterns().first());
    }

    // The fixture's pattern open in the piano roll, its note in sight.
    SingNoteItem* OpenNoteInPiano() {
        emit PianoModuleService::GetInstance()->SwitchPattern(FirstTrack(), FirstPattern());
        PianoState* state = Piano()->GetState();
        if (state->SortedNoteItems().size() != 1) {
            return nullptr;
        }
        PianoWidget* view = Piano()->GetPianoWidget();
        view->ScrollTickToViewX(0, 40);
        view->AlignPitchToY(60, view->viewport()->height() / 2.0);
        return state->SortedNoteItems().first();
    }

    // A left click in the middle of a scene item, as the user makes it.
    static void ClickItem(QGraphicsView* view, const QGraphicsItem* item) {
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QVERIFY2(view->viewport()->rect().contains(at), "the item is out of sight");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // Every key bound in the window, in key order: the actions' keys and the
    // shortcuts' keys, window-wide or for one view; a text field's own keys
    // (Return leaves it) are the field's, not the editor's.
    QList<QKeySequence> BoundKeys() const {
        QList<QKeySequence> keys;
        for (const QAction* action : window_->findChildren<QAction*>()) {
            keys << action->shortcuts();
        }
        for (const QShortcut* shortcut : window_->findChildren<QShortcut*>()) {
            // Not a field's own keys, a focused button's Return, nor the
            // Alt keys that open the menus (mnemonics, not commands).
            if (!TextFieldKeyGuard::IsTextField(qobject_cast<const QWidget*>(shortcut->parent())) &&
                shortcut->objectName() != QLatin1String(kReturnClicksName) &&
                !shortcut->objectName().startsWith(QLatin1String(EditorMenuBar::kMenuKeyPrefix))) {
                keys << shortcut->keys();
            }
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    QString SavedFile(const QString& relative) {
        const QString path = works_dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return ProjectFileManager().SaveProjectFile(test::MakeBlankWork(), path) ? path : QString();
    }

protected:
    void tidyUp() override {
        delete window_.data();
        database_->SetWorkList({});
        // The works centre forgets the list too: the next window asks the
        // database again.
        QList<int> ids;
        for (const auto& info : UserWorkCenter::GetInstance()->GetUserWorkInfos()) {
            ids << info->GetId();
        }
        UserWorkCenter::GetInstance()->DeleteUserWorkInfos(ids);
        work_.reset();
        blank_.reset();
        fixture_.reset();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(works_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_),
                                                                 test::FakeWorksDatabase::Entry(&database_)}));
        QVERIFY(rendering_ && database_);
    }

    // A work of one singing track with one pattern holding one note.
    void init() {
        blank_ = test::MakeBlankWork();
        auto track = test::AddSingTrack(*blank_, QStringLiteral("#EC8E59"), {{0, 1920}});
        std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first())
            ->AddNote(test::MakeLaNote(0, 480, 60, QStringLiteral("啦")));
        fixture_ = std::make_unique<test::FixtureWork>();
    }

    // ---- The menus and their keys ----

    void menusAndEntries_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        const QString sep = QLatin1String(kSeparator);
        QTest::newRow("Vynoa 3") << "Vynoa 3" << QStringList{"关于Vynoa 3", "偏好设置"};
        QTest::newRow("文件") << "文件"
                            << QStringList{"新建", "打开工程", "最近打开>", "保存", "另存为", sep, "导入>", "导出>"};
        QTest::newRow("导入") << "导入" << QStringList{"导入音频", "导入midi"};
        QTest::newRow("导出") << "导出" << QStringList{"导出音频", "导出midi"};
        QTest::newRow("编辑") << "编辑"
                            << QStringList{"全选", "取消选择", sep,   "撤销", "恢复", sep,  "剪切",
                                           "复制", "粘贴",     "克隆", "删除", sep,    "分割"};
        QTest::newRow("轨道") << "轨道" << QStringList{"新建歌手轨", "新建音频轨", "显示曲速、拍号、调号轨"};
        QTest::newRow("视图") << "视图" << QStringList{"歌手列表", "历史记录", "钢琴卷帘"};
        QTest::newRow("帮助") << "帮助" << QStringList{"用户反馈", "快捷键", "使用手册", "常见问题"};
        QTest::newRow("更多") << "更多" << QStringList{"用户协议", "隐私政策"};
    }
    void menusAndEntries() {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        Build();
        QStringList titles;
        for (const QAction* action : window_->menuBar()->actions()) {
            titles << action->text();
        }
        QCOMPARE(titles, (QStringList{"Vynoa 3", "文件", "编辑", "轨道", "视图", "帮助", "更多"}));
        const QMenu* found = Menu(menu);
        if (!found) {  // a submenu of "文件"
            QAction* sub = Entry(QStringLiteral("文件"), menu);
            QVERIFY(sub && sub->menu());
            found = sub->menu();
        }
        QCOMPARE(Layout(found), entries);
    }

    void entryKeys_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<EditorCommand>("command");
        QTest::newRow("偏好设置") << "Vynoa 3" << "偏好设置" << EditorCommand::kPreferences;
        QTest::newRow("新建") << "文件" << "新建" << EditorCommand::kNew;
        QTest::newRow("打开工程") << "文件" << "打开工程" << EditorCommand::kOpen;
        QTest::newRow("保存") << "文件" << "保存" << EditorCommand::kSave;
        QTest::newRow("另存为") << "文件" << "另存为" << EditorCommand::kSaveAs;
        QTest::newRow("全选") << "编辑" << "全选" << EditorCommand::kSelectAll;
        QTest::newRow("取消选择") << "编辑" << "取消选择" << EditorCommand::kDeselect;
        QTest::newRow("撤销") << "编辑" << "撤销" << EditorCommand::kUndo;
        QTest::newRow("恢复") << "编辑" << "恢复" << EditorCommand::kRedo;
        QTest::newRow("剪切") << "编辑" << "剪切" << EditorCommand::kCut;
        QTest::newRow("复制") << "编辑" << "复制" << EditorCommand::kCopy;
        QTest::newRow("粘贴") << "编辑" << "粘贴" << EditorCommand::kPaste;
        QTest::newRow("克隆") << "编辑" << "克隆" << EditorCommand::kClone;
        QTest::newRow("删除") << "编辑" << "删除" << EditorCommand::kDelete;
        QTest::newRow("分割") << "编辑" << "分割" << EditorCommand::kSplit;
    }
    // Each command entry carries exactly the key table's keys, and the menu
    // bar names the same action for it.
    void entryKeys() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(EditorCommand, command);
        Build();
        QAction* action = Entry(menu, entry);
        QVERIFY(action);
        QCOMPARE(action->shortcuts(), EditorKeys::Bindings(command));
        QCOMPARE(window_->GetMenuBar()->CommandAction(command), action);
    }

    // The keys the table fixes, whatever the platform's scheme says.
    void fixedKeys() {
        Build();
        const auto keys = [this](const QString& entry) { return Entry(QStringLiteral("编辑"), entry)->shortcuts(); };
        QCOMPARE(keys("撤销"), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
        QCOMPARE(keys("恢复"),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
        QVERIFY(keys("删除").contains(QKeySequence(Qt::Key_Delete)));
        QVERIFY(keys("删除").contains(QKeySequence(Qt::Key_Backspace)));
        QCOMPARE(keys("克隆"), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+D"))});
        QCOMPARE(keys("分割"), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+E"))});
    }

    // Every key bound in the window (actions and window-wide shortcuts)
    // belongs to one action only, and the actions' keys are exactly the key
    // table's.
    void noKeyUsedTwice() {
        Build(true);
        QHash<QKeySequence, QString> owners;
        QList<QKeySequence> action_keys;
        const auto claim = [&owners](const QKeySequence& key, const QString& owner) {
            QVERIFY2(!owners.contains(key), qPrintable(QStringLiteral("%1 on %2 and %3")
                                                           .arg(key.toString(), owners.value(key), owner)));
            owners.insert(key, owner);
        };
        for (const QAction* action : window_->findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                claim(key, action->text());
                action_keys << key;
            }
        }
        for (const QShortcut* shortcut : window_->findChildren<QShortcut*>()) {
            // A field's own Return, a view's own arrows: only for the
            // widget that has the focus.
            if (shortcut->context() != Qt::WidgetShortcut) {
                claim(shortcut->key(), shortcut->objectName());
            }
        }
        QList<QKeySequence> table_keys;
        for (const EditorCommand command : EditorKeys::AllCommands()) {
            table_keys << EditorKeys::Bindings(command);
        }
        std::sort(table_keys.begin(), table_keys.end());
        // Every key of the window, the piano roll's included, comes from the
        // table, and every key of the table is bound.
        QCOMPARE(BoundKeys(), table_keys);
        for (const QKeySequence& key : action_keys) {
            QVERIFY(table_keys.contains(key));
        }
    }

    // The shortcut list shows exactly the keys bound in the window: each key
    // a cap names (read back from the text shown) is bound once, and each
    // bound key is named once.
    void shortcutListShowsTheBoundKeys() {
        Build(true);
        QPointer<ShortcutKeyShowDialog> dialog = new ShortcutKeyShowDialog;
        QList<QKeySequence> shown;
        QStringList names;
        for (const QWidget* row : dialog->findChildren<QWidget*>(QStringLiteral("vynoa__ItemShortCutKeyShow"))) {
            names << row->findChild<QLabel*>(QStringLiteral("name_lb"))->text();
            const QString cap = row->findChild<QLabel*>(QStringLiteral("key_lb"))->text();
            if (cap == QStringLiteral("暂无")) {
                continue;
            }
            for (const QString& text : cap.split(QStringLiteral(" / "))) {
                if (text == QStringLiteral("back")) {
                    shown << QKeySequence(Qt::Key_Backspace);
                } else if (text == QStringLiteral("del")) {
                    shown << QKeySequence(Qt::Key_Delete);
                } else {
                    const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
                    QVERIFY2(!key.isEmpty(), qPrintable(text));
                    shown << key;
                }
            }
        }
        delete dialog;
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, BoundKeys());
        // What the old list said and no key did.
        QVERIFY(!names.contains(QStringLiteral("添加停顿")));
        QVERIFY(!shown.contains(QKeySequence(Qt::Key_B)));
        QVERIFY(!shown.contains(QKeySequence(QStringLiteral("Ctrl+Up"))));
        QVERIFY(!shown.contains(QKeySequence(Qt::Key_AsciiTilde)));
    }

    void undoAndRedoKeys_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("undone_first");
        QTest::addColumn<int>("done");
        QTest::newRow("Ctrl+Z undoes") << QKeySequence(QStringLiteral("Ctrl+Z")) << false << 0;
        QTest::newRow("Ctrl+Shift+Z redoes") << QKeySequence(QStringLiteral("Ctrl+Shift+Z")) << true << 1;
        QTest::newRow("Ctrl+Y redoes") << QKeySequence(QStringLiteral("Ctrl+Y")) << true << 1;
    }
    void undoAndRedoKeys() {
        QFETCH(QKeySequence, key);
        QFETCH(bool, undone_first);
        QFETCH(int, done);
        Build();
        int counted = 0;
        emit UndoModuleService::GetInstance()->PushCommand(new CountedEdit(&counted));
        QCOMPARE(counted, 1);
        if (undone_first) {
            emit UndoModuleService::GetInstance()->Undo();
            QCOMPARE(counted, 0);
        }
        Tracks()->GetTrackWidget()->setFocus();
        QTRY_VERIFY(Tracks()->GetTrackWidget()->hasFocus());
        QTest::keySequence(window_, key);
        QCOMPARE(counted, done);
        QCOMPARE(Stack()->index(), done);
    }

    void textFieldsKeepTheirKeys_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QKeySequence>("key");
        for (const char* field : {"lyric", "tempo"}) {
            QTest::addRow("%s, Backspace", field) << field << QKeySequence(Qt::Key_Backspace);
            QTest::addRow("%s, Delete", field) << field << QKeySequence(Qt::Key_Delete);
            QTest::addRow("%s, Ctrl+A", field) << field << QKeySequence(QStringLiteral("Ctrl+A"));
        }
    }
    // With the piano roll's lyric editor or a toolbar field focused, the
    // editing keys edit the text: the menu's delete and select-all never
    // fire, although a note or pattern is selected for them.
    void textFieldsKeepTheirKeys() {
        QFETCH(QString, field);
        QFETCH(QKeySequence, key);
        Build();
        auto track = std::dynamic_pointer_cast<SingTrack>(work_->GetTracks().first());
        auto pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QLineEdit* line = nullptr;
        QString text;
        if (field == QLatin1String("lyric")) {
            emit PianoModuleService::GetInstance()->SwitchPattern(track, pattern);
            PianoState* state = Piano()->GetState();
            QCOMPARE(state->SortedNoteItems().size(), 1);
            SingNoteItem* note = state->SortedNoteItems().first();
            Piano()->GetPianoWidget()->setFocus();
            QTRY_VERIFY(Piano()->GetPianoWidget()->hasFocus());
            note->setSelected(true);
            QVERIFY(VNClipBoard::GetInstance()->HasSelection());
            EditWordManager::GetInstance()->SetEditMode(true);
            EditWordManager::GetInstance()->StartEdit(note->LyricText());
            line = EditWordManager::GetInstance()->Editor();
            text = QStringLiteral("银行");
        } else {
            SelectPattern();
            line = TempoField();
            QVERIFY(line && line->isEnabled());
            text = line->text();
            QVERIFY(!text.isEmpty());
        }
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        line->setText(text);
        if (key == QKeySequence(Qt::Key_Delete)) {
            line->setCursorPosition(0);
        }
        QSignalSpy deleted(window_->GetMenuBar()->CommandAction(EditorCommand::kDelete), &QAction::triggered);
        QSignalSpy selected_all(window_->GetMenuBar()->CommandAction(EditorCommand::kSelectAll), &QAction::triggered);
        const QByteArray before = Bytes();
        const int steps = Stack()->count();

        // As the window system delivers it: to the focused widget of the
        // window (for the lyric editor, the piano view holding its proxy).
        if (field == QLatin1String("lyric")) {
            // The note stays selected: a delete reaching the router would
            // remove it.
            QVERIFY(VNClipBoard::GetInstance()->HasSelection());
        }
        QTest::keySequence(QApplication::focusWidget(), key);

        if (key == QKeySequence(Qt::Key_Backspace)) {
            QCOMPARE(line->text(), text.chopped(1));
        } else if (key == QKeySequence(Qt::Key_Delete)) {
            QCOMPARE(line->text(), text.mid(1));
        } else {
            QCOMPARE(line->selectedText(), text);
        }
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(selected_all.count(), 0);
        QCOMPARE(Stack()->count(), steps);
        QCOMPARE(Bytes(), before);
        // The field leaves with the value it had, so its commit changes
        // nothing.
        line->setText(text);
    }

    // ---- Commands ----

    void newTracks_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("type");
        QTest::newRow("新建歌手轨") << "新建歌手轨" << static_cast<int>(Track::kSing);
        QTest::newRow("新建音频轨") << "新建音频轨" << static_cast<int>(Track::kAudio);
    }
    // Chosen in the menu, a track is added by the track view as one history
    // entry, and one undo takes it away.
    void newTracks() {
        QFETCH(QString, entry);
        QFETCH(int, type);
        Build();
        const int tracks = work_->GetTrackCount();
        const int steps = Stack()->count();
        QVERIFY(!ChooseFromMenuBar(QStringLiteral("轨道"), entry).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(work_->GetTrackCount(), tracks + 1, kViewWaitMs);
        QCOMPARE(work_->GetTracks().last()->GetType(), type);
        QCOMPARE(Stack()->count(), steps + 1);
        QVERIFY(Entry(QStringLiteral("编辑"), QStringLiteral("撤销"))->isEnabled());
        // The closed menu hands the activation back.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        Tracks()->GetTrackWidget()->setFocus();
        QTRY_VERIFY(Tracks()->GetTrackWidget()->hasFocus());
        QTest::keySequence(window_, QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(work_->GetTrackCount(), tracks);
    }

    // The entries follow the undo stack as the hub reports it.
    void undoAndRedoFollowTheStack() {
        Build();
        QAction* undo = Entry(QStringLiteral("编辑"), QStringLiteral("撤销"));
        QAction* redo = Entry(QStringLiteral("编辑"), QStringLiteral("恢复"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        int counted = 0;
        emit UndoModuleService::GetInstance()->PushCommand(new CountedEdit(&counted));
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        undo->trigger();
        QCOMPARE(counted, 0);
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(counted, 1);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
    }

    void editEntriesFollowTheGates_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<bool>("field");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("enabled_after_pass");
        const QStringList selection{"剪切", "复制", "克隆", "删除", "分割"};
        QTest::newRow("nothing selected") << false << false << false << QStringList{} << QStringList{};
        QTest::newRow("a pattern selected") << true << false << false << selection << selection;
        QTest::newRow("during a rendering pass") << true << true << false << QStringList{} << selection;
        QTest::newRow("a text field focused") << true << false << true << QStringList{} << QStringList{};
    }
    // Before the router first reports, the six entries are enabled; from
    // then on they follow its gates. Select all and deselect always are.
    void editEntriesFollowTheGates() {
        QFETCH(bool, select);
        QFETCH(bool, pass);
        QFETCH(bool, field);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, enabled_after_pass);
        const QStringList six{"剪切", "复制", "粘贴", "克隆", "删除", "分割"};
        QVERIFY(test::LogInForEditor(false));
        window_ = test::BuildEditorWindow();
        for (const QString& entry : six) {
            QVERIFY2(Entry(QStringLiteral("编辑"), entry)->isEnabled(), qPrintable(entry));
        }
        ShowAndOpen();

        Tracks()->GetTrackWidget()->setFocus();
        QTRY_VERIFY(Tracks()->GetTrackWidget()->hasFocus());
        Tracks()->GetTrackWidget()->scene()->clearSelection();
        if (select) {
            SelectPattern();
        }
        if (pass) {
            test::StartRenderingPass();
        }
        if (field) {
            TempoField()->setFocus();
            QTRY_VERIFY(TempoField()->hasFocus());
        }
        emit VNClipBoard::GetInstance()->RefreshOperateCanUse();
        for (const QString& entry : six) {
            QCOMPARE(Entry(QStringLiteral("编辑"), entry)->isEnabled(), enabled.contains(entry));
        }
        QVERIFY(Entry(QStringLiteral("编辑"), QStringLiteral("全选"))->isEnabled());
        QVERIFY(Entry(QStringLiteral("编辑"), QStringLiteral("取消选择"))->isEnabled());
        // The end of a pass opens the gates again without another report.
        test::StartRenderingPass();
        test::EndRenderingPass();
        for (const QString& entry : six) {
            QCOMPARE(Entry(QStringLiteral("编辑"), entry)->isEnabled(), enabled_after_pass.contains(entry));
        }
    }

    void editMenuActsOnTheFocusedView_data() {
        QTest::addColumn<QString>("target");  // what is selected, by a click
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("step");    // the history entry; empty: none
        QTest::addColumn<int>("count");       // notes, patterns or tracks afterwards
        QTest::addColumn<int>("content");     // the clipboard's content afterwards
        const struct {
            const char* target;
            const char* noun;
            int kind;
        } targets[] = {{"notes", "音符", 3}, {"patterns", "分片", 2}, {"tracks", "轨道", 1}};
        for (const auto& t : targets) {
            const QString noun = QString::fromUtf8(t.noun);
            // What the test copies beforehand: tracks, or patterns for the
            // tracks.
            const int other = t.kind == 1 ? 2 : 1;
            QTest::addRow("%s, 剪切", t.target) << t.target << "剪切" << "删除" + noun << 0 << t.kind;
            QTest::addRow("%s, 复制", t.target) << t.target << "复制" << "" << 1 << t.kind;
            // Copied through the menu first.
            QTest::addRow("%s, 粘贴", t.target)
                << t.target << "粘贴" << (t.kind == 1 ? "粘贴轨道" : "粘贴" + noun) << 2 << t.kind;
            QTest::addRow("%s, 克隆", t.target)
                << t.target << "克隆" << (t.kind == 1 ? "粘贴轨道" : "克隆" + noun) << 2 << other;
            QTest::addRow("%s, 删除", t.target) << t.target << "删除" << "删除" + noun << 0 << other;
            // Tracks are not split: the entry is greyed.
            QTest::addRow("%s, 分割", t.target)
                << t.target << "分割" << (t.kind == 1 ? "" : "分割" + noun) << (t.kind == 1 ? 1 : 2) << other;
        }
    }
    // Selected with the mouse, then chosen from 编辑 opened with the mouse:
    // the menu shows the entries of the view that had the focus (the menu
    // only borrows it) and acts on that view, one history entry that one
    // undo takes back.
    void editMenuActsOnTheFocusedView() {
        QFETCH(QString, target);
        QFETCH(QString, entry);
        QFETCH(QString, step);
        QFETCH(int, count);
        QFETCH(int, content);
        Build();
        // A pass holds the gates shut (a press selects nothing, a menu entry
        // does nothing) until the provider has prepared it: the pass of a
        // seek or an edit.
        const auto gate_open = [] {
            QTRY_VERIFY_WITH_TIMEOUT(AudioControl::GetInstance()->IsPassFinished(), kViewWaitMs);
        };
        gate_open();
        VNClipBoard* clipboard = VNClipBoard::GetInstance();
        const std::shared_ptr<SingTrack> track = FirstTrack();
        const std::shared_ptr<SingPattern> pattern = FirstPattern();
        // Something of another kind is on the clipboard: nothing to paste
        // here yet.
        if (target == QLatin1String("tracks")) {
            clipboard->CopyPatterns({pattern});
        } else {
            clipboard->CopyTracks({track});
        }
        const auto counted = [this, &target, &pattern] {
            if (target == QLatin1String("notes")) {
                return pattern->GetNoteCount();
            }
            if (target == QLatin1String("patterns")) {
                return static_cast<int>(FirstTrack()->GetPatterns().size());
            }
            return work_->GetTrackCount();
        };

        VNClipBoard::FocusType focus = VNClipBoard::FocusType::None;
        QWidget* view = nullptr;
        if (target == QLatin1String("notes")) {
            SingNoteItem* note = OpenNoteInPiano();
            QVERIFY(note);
            ClickItem(Piano()->GetPianoWidget(), note);
            QTRY_VERIFY(note->isSelected());
            // Inside the note, so that a split cuts it.
            AudioControl::GetInstance()->SeekByTick(240);
            focus = VNClipBoard::FocusType::Piano;
            view = Piano()->GetPianoWidget();
        } else if (target == QLatin1String("patterns")) {
            const QList<BasePatternItem*> items = Tracks()->GetState()->GetPatternItems();
            QCOMPARE(items.size(), 1);
            ClickItem(Tracks()->GetTrackWidget(), items.first());
            QTRY_VERIFY(items.first()->isSelected());
            // Well inside the pattern, so that a split cuts it.
            AudioControl::GetInstance()->SeekByTick(960);
            focus = VNClipBoard::FocusType::TrackView;
            view = Tracks()->GetTrackWidget();
        } else {
            TrackSingerList* list = Tracks()->GetSingerWidget()->findChild<TrackSingerList*>();
            QVERIFY(list);
            SingerHeadItem* head = list->HeadAt(0);
            QVERIFY(head);
            QTest::mouseClick(head, Qt::LeftButton, {}, QPoint(head->width() / 2, head->height() / 2));
            QTRY_VERIFY(Tracks()->GetState()->IsSelectedTrackIndex(0));
            focus = VNClipBoard::FocusType::TrackList;
            view = list;
        }
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(clipboard->focus_type(), focus);

        // The offscreen platform hands the activation to a menu and not
        // back (a window manager leaves it with the window): given back
        // after each menu, which gives the focus back to the view.
        const auto reactivate = [this, view] {
            window_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window_));
            QTRY_VERIFY(view->hasFocus());
        };
        gate_open();
        if (entry == QStringLiteral("粘贴")) {
            QVERIFY(!ChooseFromMenuBar(QStringLiteral("编辑"), QStringLiteral("复制")).isEmpty());
            QTRY_COMPARE(clipboard->content_type(), content);
            reactivate();
            gate_open();
        }
        const QByteArray before = Bytes();
        const int steps = Stack()->count();
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(entry), kViewWaitMs, "QMenu");
        QMenuBar* bar = window_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(Menu(QStringLiteral("编辑"))->menuAction()).center());
        QVERIFY(answer.WaitAnswered());
        // Chosen, the entry acted at once.
        const int count_after = counted();
        const int steps_after = Stack()->count();

        // What the menu showed: the view's entries, not a greyed menu (with
        // nothing done yet, nothing to undo or redo).
        QStringList disabled{"撤销", "恢复"};
        if (entry != QStringLiteral("粘贴")) {
            disabled << QStringLiteral("粘贴");
        }
        if (target == QLatin1String("tracks")) {
            disabled << QStringLiteral("分割");
        }
        QCOMPARE(answer.DisabledEntries().join(QLatin1Char(' ')), disabled.join(QLatin1Char(' ')));
        QCOMPARE(count_after, count);
        QCOMPARE(clipboard->content_type(), content);
        reactivate();
        // The view stays the target.
        QCOMPARE(clipboard->focus_type(), focus);
        if (step.isEmpty()) {
            QCOMPARE(steps_after, steps);
            QCOMPARE(Bytes(), before);
            return;
        }
        QCOMPARE(steps_after, steps + 1);
        QCOMPARE(Stack()->text(steps), step);
        // One undo takes the whole entry back.
        gate_open();
        QVERIFY(!ChooseFromMenuBar(QStringLiteral("编辑"), QStringLiteral("撤销")).isEmpty());
        QTRY_COMPARE(Stack()->index(), steps);
        QCOMPARE(Bytes(), before);
    }

    void singleKeysStayInTextFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QKeySequence>("key");
        const QList<QKeySequence> keys{QKeySequence(Qt::Key_1),     QKeySequence(Qt::Key_5),
                                       QKeySequence(Qt::Key_T),     QKeySequence(Qt::Key_Q),
                                       QKeySequence(Qt::Key_QuoteLeft), QKeySequence(Qt::Key_F2),
                                       QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Escape)};
        for (const char* field : {"tempo", "time", "read-only", "lyric"}) {
            for (const QKeySequence& key : keys) {
                QTest::addRow("%s, %s", field, qPrintable(key.toString())) << field << key;
            }
        }
    }
    // While a text field has the focus, read-only or not, a key typed
    // without a modifier goes to the field: no grid, snap, triplet, mode,
    // tool, play or selection key of the editor fires, and the song and its
    // history stay as they were.
    void singleKeysStayInTextFields() {
        QFETCH(QString, field);
        QFETCH(QKeySequence, key);
        Build();
        MenuEditObj* tools = MenuEditObj::GetInstance();
        SingNoteItem* note = OpenNoteInPiano();
        QVERIFY(note);
        note->setSelected(true);
        QWidget* widget = nullptr;
        QString text;
        if (field == QLatin1String("tempo")) {
            widget = TempoField();
        } else if (field == QLatin1String("time")) {
            widget = window_->findChild<QTimeEdit*>(QStringLiteral("time_control_"));
        } else if (field == QLatin1String("read-only")) {
            // A field that shows a text and takes no typing.
            auto* shown = new QLineEdit(QStringLiteral("120.0"), TempoField()->parentWidget());
            shown->setReadOnly(true);
            TempoField()->parentWidget()->layout()->addWidget(shown);
            widget = shown;
        } else {
            Piano()->GetPianoWidget()->setFocus();
            QTRY_VERIFY(Piano()->GetPianoWidget()->hasFocus());
            EditWordManager::GetInstance()->SetEditMode(true);
            EditWordManager::GetInstance()->StartEdit(note->LyricText());
            widget = EditWordManager::GetInstance()->Editor();
        }
        QVERIFY(widget && widget->isEnabled());
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        auto* line = qobject_cast<QLineEdit*>(widget);
        if (line) {
            text = line->text();
        }
        const QByteArray before = Bytes();
        const int steps = Stack()->count();
        const int cells = work_->GetPianoCells();
        const bool snap = work_->IsOpenAdsorb();
        const bool triplets = work_->IsTriplets();
        const bool pitch_mode = Piano()->GetState()->IsPitchMode();

        // As the window system delivers it: to the focused widget of the
        // window (for the lyric editor, the piano view holding its proxy).
        QTest::keySequence(QApplication::focusWidget(), key);

        QCOMPARE(work_->GetPianoCells(), cells);
        QCOMPARE(work_->IsOpenAdsorb(), snap);
        QCOMPARE(work_->IsTriplets(), triplets);
        QCOMPARE(Piano()->GetState()->IsPitchMode(), pitch_mode);
        QCOMPARE(tools->GetTool(MenuEditObj::kNoteKind), int(kToolPointer));
        QVERIFY(!AudioControl::GetInstance()->is_play());
        QVERIFY(note->isSelected());
        QCOMPARE(Stack()->count(), steps);
        QCOMPARE(Bytes(), before);
        // The field leaves with the value it had, so its commit changes
        // nothing.
        if (line && field != QLatin1String("lyric")) {
            line->setText(text);
        }
    }

    void readOnlyTempoFieldKeepsTheKeys_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("45") << "45";
        QTest::newRow("4526qt") << "4526qt";
    }
    // With several tempo marks the tempo field is read-only: a click on it
    // (the track view had the focus, as after adding the mark in the tempo
    // lane) takes the focus and says why it cannot be edited; what is typed
    // next goes to the field and is ignored there: no grid, triplet, mode or
    // tool key of the editor fires, and leaving the field commits nothing.
    // With one mark again it is a field as before.
    void readOnlyTempoFieldKeepsTheKeys() {
        QFETCH(QString, typed);
        Build();
        MenuEditObj* tools = MenuEditObj::GetInstance();
        QVERIFY(OpenNoteInPiano());
        QLineEdit* field = TempoField();
        QCOMPARE(field->focusPolicy(), Qt::StrongFocus);
        QVERIFY(!field->isReadOnly());
        QVERIFY(field->toolTip().isEmpty());
        QVERIFY(work_->AddTempo(9600, 90.0f));
        AudioControl::GetInstance()->NotifyStateChanged();
        QTRY_COMPARE(field->toolTip(), QStringLiteral("当前有多个曲速，请在曲速轨道进行修改"));
        Tracks()->GetTrackWidget()->setFocus();
        QTRY_VERIFY(Tracks()->GetTrackWidget()->hasFocus());

        const QByteArray before = Bytes();
        const int steps = Stack()->count();
        const int cells = work_->GetPianoCells();
        const bool triplets = work_->IsTriplets();
        const bool pitch_mode = Piano()->GetState()->IsPitchMode();
        test::ClearToasts();
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(test::ShownToast(), QStringLiteral("当前有多个曲速，请在曲速轨道进行修改"));
        // As the window system delivers the keys: to the focused widget.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : window_.data(), typed);
        QCOMPARE(work_->GetPianoCells(), cells);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("120.0"));
        // Leaving the field commits nothing.
        Tracks()->GetTrackWidget()->setFocus();
        QTRY_VERIFY(!field->hasFocus());

        QCOMPARE(work_->GetPianoCells(), cells);
        QCOMPARE(work_->IsTriplets(), triplets);
        QCOMPARE(Piano()->GetState()->IsPitchMode(), pitch_mode);
        QCOMPARE(tools->GetTool(MenuEditObj::kNoteKind), int(kToolPointer));
        QCOMPARE(Stack()->count(), steps);
        QCOMPARE(Bytes(), before);
        QVERIFY(field->isReadOnly());
        QVERIFY(field->isEnabled());
        QCOMPARE(field->focusPolicy(), Qt::ClickFocus);

        QVERIFY(work_->RemoveTempo(1));
        AudioControl::GetInstance()->NotifyStateChanged();
        QTRY_VERIFY(!field->isReadOnly());
        QCOMPARE(field->focusPolicy(), Qt::StrongFocus);
        QVERIFY(field->toolTip().isEmpty());
    }

    // ---- Recent works ----

    // A full update lists the first 15 records; a record added afterwards
    // is appended as the 16th until the next full update.
    void recentSubmenuLimit() {
        Build();
        QList<std::shared_ptr<UserWorkInfo>> records;
        for (int i = 0; i < 20; ++i) {
            auto record = std::make_shared<UserWorkInfo>();
            record->SetId(100 + i);
            record->SetPath(QStringLiteral("/works/work%1.vynp3").arg(i));
            records << record;
        }
        window_->UpdateRecentWorks(records);
        QMenu* recent = window_->GetMenuBar()->RecentMenu();
        QCOMPARE(recent->actions().size(), 15);
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("work0"));
        QCOMPARE(recent->actions().last()->text(), QStringLiteral("work14"));
        QPointer<QAction> first = recent->actions().first();
        window_->AddRecentWork(records.last());
        QCOMPARE(recent->actions().size(), 16);
        QCOMPARE(recent->actions().last()->text(), QStringLiteral("work19"));
        QCOMPARE(recent->actions().last()->data().toString(), QStringLiteral("/works/work19.vynp3"));
        // The next full update replaces the entries (the old ones are gone).
        window_->UpdateRecentWorks(records.mid(0, 2));
        QCOMPARE(recent->actions().size(), 2);
        QVERIFY(first.isNull());
        window_->UpdateRecentWorks({});
        QVERIFY(recent->actions().isEmpty());
    }

    // "最近打开" is reached only while it has entries (opened empty once,
    // the submenu would not show again); with entries it opens.
    void recentSubmenuOpensOnceItHasEntries() {
        Build();
        window_->UpdateRecentWorks({});
        QMenu* recent = window_->GetMenuBar()->RecentMenu();
        QVERIFY(!recent->menuAction()->isEnabled());
        auto record = std::make_shared<UserWorkInfo>();
        record->SetId(7);
        record->SetPath(QStringLiteral("/works/song.vynp3"));
        window_->AddRecentWork(record);
        QVERIFY(recent->menuAction()->isEnabled());
        const QList<QPair<QString, QString>> shown = ChooseRecent(QString());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first, QStringLiteral("song"));
        window_->UpdateRecentWorks({});
        QVERIFY(!recent->menuAction()->isEnabled());
        window_->UpdateRecentWorks({record});
        QVERIFY(recent->menuAction()->isEnabled());
    }

    // Alt with a menu's key opens it, though its title shows no mnemonic.
    void altKeysOpenTheMenus_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("key");
        QTest::newRow("file") << "文件" << int(Qt::Key_F);
        QTest::newRow("edit") << "编辑" << int(Qt::Key_E);
        QTest::newRow("track") << "轨道" << int(Qt::Key_T);
        QTest::newRow("view") << "视图" << int(Qt::Key_V);
        QTest::newRow("help") << "帮助" << int(Qt::Key_H);
    }
    void altKeysOpenTheMenus() {
        QFETCH(QString, title);
        QFETCH(int, key);
        Build();
        QVERIFY(QTest::qWaitForWindowActive(window_.data()));
        QMenu* menu = Menu(title);
        QCOMPARE(menu->menuAction()->text(), title);
        QWidget* focused = window_->focusWidget() ? window_->focusWidget() : window_.data();
        QTest::keyClick(focused, static_cast<Qt::Key>(key), Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kViewWaitMs);
        QVERIFY(menu->activeAction());
        menu->close();
    }

    // Two records with one base name show the same text; each entry opens
    // its own record through the works centre.
    void recentEntriesOpenTheirOwnRecord() {
        const QString final_path = SavedFile(QStringLiteral("a/song.final.vynp3"));
        const QString plain_path = SavedFile(QStringLiteral("b/song.vynp3"));
        QVERIFY(!final_path.isEmpty() && !plain_path.isEmpty());
        UserWorkInfo final_record;
        final_record.SetId(7);
        final_record.SetPath(final_path);
        UserWorkInfo plain_record;
        plain_record.SetId(9);
        plain_record.SetPath(plain_path);
        database_->SetWorkList({final_record, plain_record});
        Build();
        QMenu* recent = window_->GetMenuBar()->RecentMenu();
        // The works list arrives from the database.
        QTRY_COMPARE_WITH_TIMEOUT(recent->actions().size(), 2, kViewWaitMs);
        for (const QAction* action : recent->actions()) {
            QCOMPARE(action->text(), QStringLiteral("song"));
        }
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        for (const auto& [id, path] : {qMakePair(7, final_path), qMakePair(9, plain_path)}) {
            QAction* entry = nullptr;
            for (QAction* action : recent->actions()) {
                if (action->data().toString() == path) {
                    entry = action;
                }
            }
            QVERIFY2(entry, qPrintable(path));
            QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
            entry->trigger();
            QVERIFY(opened.wait(kViewWaitMs));
            QCOMPARE(opened.first().at(0).toInt(), id);
            QCOMPARE(centre->GetCurrentWork()->GetProjectFilePath(), path);
        }
    }

    // A new work saved under a name, then "新建": "文件" > "最近打开" lists
    // the saved work first (the newest record), as the home list does, and a
    // click on it opens its record through the window; once it is open, the
    // submenu leaves it out.
    void recentSubmenuOffersTheWorkLeft() {
        Build();
        UserWorkCenter* centre = UserWorkCenter::GetInstance();
        QVERIFY(centre->IsNewWork(centre->GetCurrentWorkId()));
        const QString path = works_dir_.filePath(QStringLiteral("left/left.vynp3"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile::remove(path);  // the save dialog would ask about replacing it
        database_->ScriptInserts({77});
        {
            test::ModalAnswerer file(test::ModalAnswerer::ChooseFile(path), kViewWaitMs, "QFileDialog");
            QSignalSpy saved(centre, &UserWorkCenter::SnSaveWork2FileSuccessByWorkCenter);
            QVERIFY(!ChooseFromMenuBar(QStringLiteral("文件"), QStringLiteral("保存")).isEmpty());
            QVERIFY(file.WaitAnswered());
            QVERIFY(saved.wait(kViewWaitMs));
        }
        // The record's row has come: the work has its id.
        QTRY_COMPARE_WITH_TIMEOUT(centre->GetCurrentWorkId(), 77, kViewWaitMs);
        {
            test::OpenedWorkSettles settles;
            QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
            QVERIFY(!ChooseFromMenuBar(QStringLiteral("文件"), QStringLiteral("新建")).isEmpty());
            QVERIFY(opened.wait(kViewWaitMs));
            QVERIFY(settles.Wait(kViewWaitMs));
        }
        QVERIFY(centre->IsNewWork(centre->GetCurrentWorkId()));

        QSignalSpy opened(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
        const QList<QPair<QString, QString>> shown = ChooseRecent(path);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), qMakePair(QStringLiteral("left"), path));
        QCOMPARE(shown.count(qMakePair(QStringLiteral("left"), path)), 1);
        QVERIFY(opened.wait(kViewWaitMs));
        QCOMPARE(opened.first().at(0).toInt(), 77);
        QCOMPARE(opened.first().at(2).toBool(), false);
        QCOMPARE(centre->GetCurrentWork()->GetProjectFilePath(), path);
        QTRY_COMPARE_WITH_TIMEOUT(window_->windowTitle(), QStringLiteral("Vynoa 3 - left.vynp3"), kViewWaitMs);
        for (const QAction* action : window_->GetMenuBar()->RecentMenu()->actions()) {
            QVERIFY(action->data().toString() != path);
        }
        QCOMPARE(shown.size() - 1, window_->GetMenuBar()->RecentMenu()->actions().size());
    }

    // ---- View, lanes, documents, import and export, dialogs ----

    void viewEntriesFollowTheDocks_data() {
        QTest::addColumn<bool>("chatters");
        QTest::newRow("with chat partners") << true;
        QTest::newRow("without chat partners") << false;
    }
    void viewEntriesFollowTheDocks() {
        QFETCH(bool, chatters);
        Build(chatters);
        QStringList expected{"歌手列表", "历史记录", "钢琴卷帘"};
        if (chatters) {
            expected.insert(2, QStringLiteral("聊天窗"));
        }
        QCOMPARE(Layout(Menu(QStringLiteral("视图"))), expected);
        const auto item = [this](const char* text) { return Entry(QStringLiteral("视图"), QString::fromUtf8(text)); };
        const auto dock = [this](const char* name) { return window_->findChild<QDockWidget*>(QLatin1String(name)); };
        for (QAction* action : Menu(QStringLiteral("视图"))->actions()) {
            QVERIFY(action->isCheckable());
        }
        // The docks shown at start check their entries.
        QTRY_VERIFY(item("歌手列表")->isChecked());
        QTRY_VERIFY(item("钢琴卷帘")->isChecked());
        QVERIFY(!item("历史记录")->isChecked());

        // The entry shows and hides its dock.
        item("历史记录")->trigger();
        QTRY_VERIFY(dock("dock_undo_list")->isVisible());
        QTRY_VERIFY(item("历史记录")->isChecked());
        item("钢琴卷帘")->trigger();
        QTRY_VERIFY(!dock("dock_piano")->isVisible());
        QTRY_VERIFY(!item("钢琴卷帘")->isChecked());
        // Hidden by other means (its close button): the entry follows.
        dock("dock_undo_list")->close();
        QTRY_VERIFY(!item("历史记录")->isChecked());
        // The top toolbar's switches reach the singer and chat docks.
        emit CreateModuleService::GetInstance()->SnShowOrHideSingerDock(false);
        QTRY_VERIFY(!item("歌手列表")->isChecked());
        if (chatters) {
            emit CreateModuleService::GetInstance()->SnShowOrHideChatDock(true);
            QTRY_VERIFY(dock("dock_chat")->isVisible());
            QTRY_VERIFY(item("聊天窗")->isChecked());
        }
    }

    // The lanes entry reads the stored state each time the menu opens.
    void lanesTextFlips() {
        Build();
        ModelProvider* hub = ModelProvider::GetInstance();
        hub->SetValue("preferences", "preferences_control_area", false);
        QVERIFY(ChooseFromMenuBar(QStringLiteral("轨道"), QString()).contains(QStringLiteral("显示曲速、拍号、调号轨")));
        hub->SetValue("preferences", "preferences_control_area", true);
        QVERIFY(ChooseFromMenuBar(QStringLiteral("轨道"), QString()).contains(QStringLiteral("隐藏曲速、拍号、调号轨")));
        QSignalSpy toggled(TrackModuleService::GetInstance(), &TrackModuleService::SnRefreshControlAreaTrack);
        QVERIFY(!ChooseFromMenuBar(QStringLiteral("轨道"), QStringLiteral("隐藏曲速、拍号、调号轨")).isEmpty());
        QTRY_COMPARE(toggled.count(), 1);
        hub->SetValue("preferences", "preferences_control_area", false);
        QVERIFY(ChooseFromMenuBar(QStringLiteral("轨道"), QString()).contains(QStringLiteral("显示曲速、拍号、调号轨")));
    }

    void documentsOpenTheirAddresses_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("address");
        QTest::newRow("使用手册") << "帮助" << "使用手册" << URL_USER_MANUAL;
        QTest::newRow("常见问题") << "帮助" << "常见问题" << URL_FAQ;
        QTest::newRow("用户协议") << "更多" << "用户协议" << URL_USER_AGREEMENT;
        QTest::newRow("隐私政策") << "更多" << "隐私政策" << URL_PRIVACY_POLICY;
    }
    void documentsOpenTheirAddresses() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, address);
        Build();
        test::UrlRecorder recorder(QUrl(address).scheme());
        QVERIFY(!ChooseFromMenuBar(menu, entry).isEmpty());
        QTRY_COMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls.first(), QUrl(address));
    }

    void importAndExport_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("signal");
        QTest::newRow("导入音频") << "导入音频" << 0;
        QTest::newRow("导入midi") << "导入midi" << 1;
        QTest::newRow("导出音频") << "导出音频" << 2;
        QTest::newRow("导出midi") << "导出midi" << 3;
    }
    // Each entry raises its transport signal; the export ones reach the top
    // toolbar's doors.
    void importAndExport() {
        QFETCH(QString, entry);
        QFETCH(int, signal);
        int audio_dialogs = 0;
        int midi_checks = 0;
        TopBarExport::Functions doors;
        doors.open_audio_dialog = [&audio_dialogs](QWidget*) { ++audio_dialogs; };
        doors.has_exportable_notes = [&midi_checks] {
            ++midi_checks;
            return false;
        };
        TopBarExport::Scoped scoped(doors);
        Build();
        AudioControl* control = AudioControl::GetInstance();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        spies.push_back(std::make_unique<QSignalSpy>(control, &AudioControl::ImportAudio));
        spies.push_back(std::make_unique<QSignalSpy>(control, &AudioControl::ImportMidi));
        spies.push_back(std::make_unique<QSignalSpy>(control, &AudioControl::ExportAudio));
        spies.push_back(std::make_unique<QSignalSpy>(control, &AudioControl::ExportMidi));
        QAction* action = Entry(QStringLiteral("文件"), entry);
        QVERIFY(action);
        // The track view answers both imports with its file dialog;
        // cancelling it imports nothing.
        std::unique_ptr<test::ModalAnswerer> file_dialog;
        if (signal == 0 || signal == 1) {
            file_dialog = std::make_unique<test::ModalAnswerer>(test::ModalAnswerer::Finish(0), test::kViewWaitMs,
                                                                "QFileDialog");
        }
        action->trigger();
        if (file_dialog) {
            QVERIFY(file_dialog->Answered());
        }
        for (int i = 0; i < static_cast<int>(spies.size()); ++i) {
            QCOMPARE(spies.at(i)->count(), i == signal ? 1 : 0);
        }
        QCOMPARE(audio_dialogs, signal == 2 ? 1 : 0);
        QCOMPARE(midi_checks, signal == 3 ? 1 : 0);
    }

    void dialogEntries_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("关于Vynoa 3") << "Vynoa 3" << "关于Vynoa 3" << "about";
        QTest::newRow("偏好设置") << "Vynoa 3" << "偏好设置" << "preferences";
        QTest::newRow("用户反馈") << "帮助" << "用户反馈" << "feedback";
    }
    // The entries of the dialogs still to come call their doors, over the
    // window where the dialog has it as parent.
    void dialogEntries() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        Build();
        QStringList calls;
        EditorMenuBar::Dialogs& dialogs = window_->GetMenuBar()->dialogs;
        QWidget* window = window_.data();
        dialogs.about = [&calls, window](QWidget* parent) { calls << (parent == window ? "about" : "about?"); };
        dialogs.preferences = [&calls, window](QWidget* parent) {
            calls << (parent == window ? "preferences" : "preferences?");
        };
        dialogs.feedback = [&calls] { calls << QStringLiteral("feedback"); };
        QVERIFY(!ChooseFromMenuBar(menu, entry).isEmpty());
        QTRY_COMPARE(calls, QStringList{dialog});
    }

    // "快捷键" runs the shortcut list modally.
    void shortcutListEntry() {
        Build();
        test::ModalAnswerer answer(test::ModalAnswerer::Finish(0), kViewWaitMs, "vynoa::ShortcutKeyShowDialog");
        QVERIFY(!ChooseFromMenuBar(QStringLiteral("帮助"), QStringLiteral("快捷键")).isEmpty());
        QVERIFY(answer.WaitAnswered());
        QCOMPARE(answer.ClassName(), QStringLiteral("vynoa::ShortcutKeyShowDialog"));
    }
};

QTEST_MAIN(TestEditorMenuBar)
#include "test_editor_menu_bar.moc"
