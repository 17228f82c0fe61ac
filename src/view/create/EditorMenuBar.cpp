/*
 * Builds the editor window's menu bar and routes its entries to the code that carries them out:
 * the file flow, the clipboard, the undo and track services, the audio control, the docks and a
 * set of dialog hooks. The constructor builds the menus once, from left to right. Entries that
 * stand for an EditorCommand are recorded in commands_, where RefreshEditEnabled later finds the
 * ones it enables or disables. The file flow's actions must exist already, so
 * EditorFileFlow::AddFileActions has to run before this constructor. The recent works submenu
 * starts empty and is filled afterwards through UpdateRecentWorks.
 */
#include "view/create/EditorMenuBar.h"

#include <QAction>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QUrl>

#include "common/Constants.h"
#include "models/audio/AudioControl.h"
#include "models/module/TrackModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/records/UserWorkInfo.h"
#include "view/create/EditorFileFlow.h"
#include "view/create/EditorSeams.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/create/TextFieldKeyGuard.h"
#include "view/track/ControlAreaHeight.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa {

namespace {

constexpr char kMenuBarStyle[] =
    "QMenuBar{background-color:#282C30;}QMenuBar::item:selected{background-color:#101216;}"
    "QMenuBar::item{color:white;}";

void OpenDocument(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

}  // namespace

// The window is the QObject parent and so deletes this object. The docks struct is read only while
// the view menu is built and is not kept.
EditorMenuBar::EditorMenuBar(QMainWindow* window, EditorFileFlow* file_flow, const Docks& docks,
                             std::function<void(bool, int, const QString&)> open_recent)
    : QObject(window), window_(window), file_flow_(file_flow), open_recent_(std::move(open_recent)) {
    // The menu entries call through these hooks at the moment of the click, so a hook replaced
    // after construction takes effect without rebuilding a menu.
    dialogs.about = &ShowAboutDialog;
    dialogs.preferences = &ShowPreferencesDialog;
    dialogs.feedback = &ShowFeedbackDialog;
    // Deletes itself when closed.
    dialogs.shortcut_list = [] { (new ShortcutKeyShowDialog())->exec(); };

    // The keys bound here (and the window's other single keys) yield to a
    // focused text field.
    new TextFieldKeyGuard(window_);

    window_->menuBar()->setStyleSheet(QLatin1String(kMenuBarStyle));
    // The order of these calls is the order of the titles on the bar.
    BuildAppMenu();
    BuildFileMenu();
    BuildEditMenu();
    BuildTrackMenu();
    BuildViewMenu(docks);
    BuildHelpMenus();
}

// The menu is a child of the window because QMenuBar::addMenu(QMenu*) takes no ownership. With
// Qt::Key_unknown as alt_key the menu gets no Alt shortcut and is reached through the bar alone.
QMenu* EditorMenuBar::AddMenu(const QString& title, Qt::Key alt_key) {
    auto* menu = new QMenu(window_);
    QAction* title_action = window_->menuBar()->addMenu(menu);
    title_action->setText(title);
    if (alt_key != Qt::Key_unknown) {
        // The titles carry no mnemonic (no "&" shown): Alt with the key
        // opens the menu as a mnemonic would, its first entry marked.
        auto* opener = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, alt_key)), window_);
        opener->setObjectName(QLatin1String(kMenuKeyPrefix) + title);
        opener->setContext(Qt::WindowShortcut);
        // The menu is the connection's context object, so the handler goes away together with the
        // menu whose entries it walks.
        connect(opener, &QShortcut::activated, menu, [this, menu, title_action] {
            // The menu has to be open before one of its entries can be marked. Separators and
            // disabled or hidden entries are passed over, and if nothing qualifies the menu opens
            // with no entry marked.
            window_->menuBar()->setActiveAction(title_action);
            for (QAction* entry : menu->actions()) {
                if (!entry->isSeparator() && entry->isEnabled() && entry->isVisible()) {
                    menu->setActiveAction(entry);
                    break;
                }
            }
        });
    }
    return menu;
}

// Makes an entry owned by the menu, gives it the keys from EditorKeys and records it for
// CommandAction. The caller connects triggered itself; a command without keys still gets a working
// entry.
QAction* EditorMenuBar::AddCommand(QMenu* menu, const QString& text, EditorCommand command, const char* object_name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(object_name));
    action->setShortcuts(EditorKeys::Bindings(command));
    commands_.append({command, action});
    return action;
}

// Searches the recorded pairs in the order they were added. The result is null for a command that
// no menu has recorded, such as kQuit, so a caller must either check it or know that the menu
// holding the command has been built.
QAction* EditorMenuBar::CommandAction(EditorCommand command) const {
    for (const auto& [known, action] : commands_) {
        if (known == command) {
            return action;
        }
    }
    return nullptr;
}

void EditorMenuBar::BuildAppMenu() {
    QMenu* menu = AddMenu(tr("Vynoa 3"));
    QAction* about = menu->addAction(QIcon(), tr("关于Vynoa 3"));
    about->setObjectName(QStringLiteral("action_about"));
    // Qt uses the role on macOS, where it moves the entry into the application menu; an explicit
    // role keeps Qt from guessing one out of the entry's text.
    about->setMenuRole(QAction::ApplicationSpecificRole);
    connect(about, &QAction::triggered, this, [this] { dialogs.about(window_); });
    QAction* preferences = AddCommand(menu, tr("偏好设置"), EditorCommand::kPreferences, "action_preferences");
    preferences->setMenuRole(QAction::ApplicationSpecificRole);
    connect(preferences, &QAction::triggered, this, [this] { dialogs.preferences(window_); });
}

void EditorMenuBar::BuildFileMenu() {
    QMenu* menu = AddMenu(tr("文件"), Qt::Key_F);
    // The file flow's actions carry their keys already; the menu only shows
    // them, so each key stays on one action.
    const auto add_file = [this, menu](QAction* action, EditorCommand command) {
        // QMenu::addAction(QAction*) takes no ownership: the action remains the window's child,
        // and its triggered signal was connected by the file flow, so only the recording is left
        // to do here.
        menu->addAction(action);
        commands_.append({command, action});
    };
    add_file(file_flow_->NewAction(), EditorCommand::kNew);
    add_file(file_flow_->OpenAction(), EditorCommand::kOpen);
    recent_menu_ = new QMenu(QStringLiteral("最近打开"), menu);
    recent_menu_->setObjectName(QStringLiteral("recent_menu"));
    menu->addMenu(recent_menu_);
    // Opened while empty, the submenu would not show again once it has
    // entries: it is reached only while it has some.
    recent_menu_->menuAction()->setEnabled(false);
    add_file(file_flow_->SaveAction(), EditorCommand::kSave);
    add_file(file_flow_->SaveAsAction(), EditorCommand::kSaveAs);
    menu->addSeparator();

    AudioControl* control = AudioControl::GetInstance();
    auto* import_menu = new QMenu(window_);
    // Adding a submenu returns its menu action, and the text set on that action is the label shown
    // in the parent menu.
    menu->addMenu(import_menu)->setText(tr("导入"));
    QAction* import_audio = import_menu->addAction(tr("导入音频"));
    import_audio->setObjectName(QStringLiteral("action_import_audio"));
    connect(import_audio, &QAction::triggered, control, &AudioControl::ImportAudio);
    QAction* import_midi = import_menu->addAction(tr("导入midi"));
    import_midi->setObjectName(QStringLiteral("action_import_midi"));
    connect(import_midi, &QAction::triggered, control, &AudioControl::ImportMidi);

    auto* export_menu = new QMenu(window_);
    menu->addMenu(export_menu)->setText(QStringLiteral("导出"));
    QAction* export_audio = export_menu->addAction(tr("导出音频"));
    export_audio->setObjectName(QStringLiteral("action_export_audio"));
    connect(export_audio, &QAction::triggered, control, &AudioControl::ExportAudio);
    QAction* export_midi = export_menu->addAction(tr("导出midi"));
    export_midi->setObjectName(QStringLiteral("action_export_midi"));
    connect(export_midi, &QAction::triggered, control, &AudioControl::ExportMidi);
}

void EditorMenuBar::BuildEditMenu() {
    QMenu* menu = AddMenu(tr("编辑"), Qt::Key_E);
    VNClipBoard* clip = VNClipBoard::GetInstance();
    UndoModuleService* undo_hub = UndoModuleService::GetInstance();

    connect(AddCommand(menu, tr("全选"), EditorCommand::kSelectAll, "action_select_all"), &QAction::triggered, clip,
            &VNClipBoard::SelectAll);
    connect(AddCommand(menu, tr("取消选择"), EditorCommand::kDeselect, "action_deselect"), &QAction::triggered, clip,
            &VNClipBoard::DeSelect);
    menu->addSeparator();

    QAction* undo = AddCommand(menu, tr("撤销"), EditorCommand::kUndo, "action_undo");
    QAction* redo = AddCommand(menu, tr("恢复"), EditorCommand::kRedo, "action_redo");
    // Enabled as the undo stack reports.
    undo->setEnabled(false);
    // A disabled action ignores its shortcut too, so the undo and redo keys do nothing until the
    // service reports something to undo or redo.
    redo->setEnabled(false);
    connect(undo, &QAction::triggered, undo_hub, &UndoModuleService::Undo);
    connect(redo, &QAction::triggered, undo_hub, &UndoModuleService::Redo);
    // The signal's bool goes straight into setEnabled. Undo and redo are driven by these two
    // connections alone and are not touched by RefreshEditEnabled.
    connect(undo_hub, &UndoModuleService::CanUndoChanged, undo, &QAction::setEnabled);
    connect(undo_hub, &UndoModuleService::CanRedoChanged, redo, &QAction::setEnabled);
    menu->addSeparator();

    connect(AddCommand(menu, tr("剪切"), EditorCommand::kCut, "action_cut"), &QAction::triggered, clip,
            &VNClipBoard::Cut);
    connect(AddCommand(menu, tr("复制"), EditorCommand::kCopy, "action_copy"), &QAction::triggered, clip,
            &VNClipBoard::Copy);
    connect(AddCommand(menu, tr("粘贴"), EditorCommand::kPaste, "action_paste"), &QAction::triggered, clip,
            &VNClipBoard::Paste);
    connect(AddCommand(menu, tr("克隆"), EditorCommand::kClone, "action_clone"), &QAction::triggered, clip,
            &VNClipBoard::Clone);
    connect(AddCommand(menu, tr("删除"), EditorCommand::kDelete, "action_delete"), &QAction::triggered, clip,
            &VNClipBoard::Delete);
    menu->addSeparator();
    connect(AddCommand(menu, tr("分割"), EditorCommand::kSplit, "action_split"), &QAction::triggered, clip,
            &VNClipBoard::Split);

    // The six edit items stay enabled until the router first reports or the
    // menu first opens; from then on they follow its gates. Opening the menu
    // asks them again, so they show the view that has the focus now (the
    // open menu only borrows it).
    const auto follow_gates = [this] {
        // Set before the refresh and never cleared here. It tells the PassFinished handler below
        // that the items follow the gates by now.
        gates_reported_ = true;
        RefreshEditEnabled();
    };
    connect(clip, &VNClipBoard::RefreshOperateCanUse, this, follow_gates);
    connect(menu, &QMenu::aboutToShow, this, follow_gates);
    // A selection made while a rendering pass read the model was reported
    // closed; the keys must work again once the pass has ended, without
    // waiting for the next change of focus or selection.
    connect(AudioControl::GetInstance(), &AudioControl::PassFinished, this, [this] {
        // Without this test, a pass that ends before the first report would already replace the
        // items' initial enabled state.
        if (gates_reported_) {
            RefreshEditEnabled();
        }
    });
}

// Reads the clipboard's present answers and applies them to six actions. One selection gate serves
// cut, copy, clone and delete, while paste and split each have their own: with nothing selected
// but something to paste, those four are disabled and paste stays enabled. The actions are used
// without a null check, so BuildEditMenu must have recorded all six before this runs.
void EditorMenuBar::RefreshEditEnabled() {
    const VNClipBoard* clip = VNClipBoard::GetInstance();
    const bool selection = clip->HasSelection();
    for (const EditorCommand command :
         {EditorCommand::kCut, EditorCommand::kCopy, EditorCommand::kClone, EditorCommand::kDelete}) {
        CommandAction(command)->setEnabled(selection);
    }
    CommandAction(EditorCommand::kPaste)->setEnabled(clip->CanPaste());
    CommandAction(EditorCommand::kSplit)->setEnabled(clip->CanSplit());
}

// The text names what a click will do, not the present state: while the lane band is open it
// offers to hide the lanes, otherwise to show them.
QString EditorMenuBar::ControlAreaActionText() {
    return LaneBandOpen() ? tr("隐藏曲速、拍号、调号轨") : tr("显示曲速、拍号、调号轨");
}

void EditorMenuBar::BuildTrackMenu() {
    QMenu* menu = AddMenu(tr("轨道"), Qt::Key_T);
    menu->setObjectName(QStringLiteral("track_menu"));
    // The three entries of this menu go out through the service; no track is made or changed here.
    TrackModuleService* hub = TrackModuleService::GetInstance();
    QAction* sing = menu->addAction(tr("新建歌手轨"));
    sing->setObjectName(QStringLiteral("action_new_singer_track"));
    // The default singer.
    connect(sing, &QAction::triggered, hub, [hub] { emit hub->SnCreateNewSingerTrackByMenu(QString()); });
    QAction* audio = menu->addAction(tr("新建音频轨"));
    audio->setObjectName(QStringLiteral("action_new_audio_track"));
    connect(audio, &QAction::triggered, hub, &TrackModuleService::SnCreateNewAudioTrackByMenu);
    // The track view toggles its lanes and stores the state; the text is
    // read again whenever the menu opens.
    lanes_action_ = menu->addAction(ControlAreaActionText());
    lanes_action_->setObjectName(QStringLiteral("action_control_area"));
    connect(lanes_action_, &QAction::triggered, hub, &TrackModuleService::SnRefreshControlAreaTrack);
    connect(menu, &QMenu::aboutToShow, this, [this] { lanes_action_->setText(ControlAreaActionText()); });
}

// Ties a checkable entry and a dock together in both directions. The dock must not be null. The
// entry starts unchecked and takes its mark from the dock's next visibilityChanged.
void EditorMenuBar::AddDockItem(QMenu* menu, const QString& text, QDockWidget* dock, const char* object_name) {
    QAction* item = menu->addAction(text);
    item->setObjectName(QLatin1String(object_name));
    item->setCheckable(true);
    // The check mark follows whether the dock is shown, whatever showed or
    // hid it. The signal's own flag is not used: a dock shown again reports
    // false while the layout has not placed it yet.
    connect(dock, &QDockWidget::visibilityChanged, item, [item, dock] { item->setChecked(dock->isVisible()); });
    // A click flips the check mark first and then passes the new state, so clicking an unchecked
    // entry sends true and shows the dock. The handler above cannot loop back into this one,
    // because setChecked emits toggled but not triggered.
    connect(item, &QAction::triggered, dock, &QDockWidget::setVisible);
}

void EditorMenuBar::BuildViewMenu(const Docks& docks) {
    QMenu* menu = AddMenu(tr("视图"), Qt::Key_V);
    AddDockItem(menu, QStringLiteral("歌手列表"), docks.singer, "action_view_singer");
    AddDockItem(menu, QStringLiteral("历史记录"), docks.history, "action_view_history");
    // Only the chat dock may be absent, and its entry is then left out; the other three are used
    // unchecked and must exist.
    if (docks.chat) {
        AddDockItem(menu, QStringLiteral("聊天窗"), docks.chat, "action_view_chat");
    }
    AddDockItem(menu, QStringLiteral("钢琴卷帘"), docks.piano, "action_view_piano");
}

void EditorMenuBar::BuildHelpMenus() {
    // These entries have no EditorCommand, so they get no keys from the table and are not recorded
    // in commands_.
    const auto add = [](QMenu* menu, const QString& text, const char* object_name) {
        QAction* action = menu->addAction(QIcon(), text);
        action->setObjectName(QLatin1String(object_name));
        return action;
    };
    QMenu* help = AddMenu(tr("帮助"), Qt::Key_H);
    connect(add(help, tr("用户反馈"), "action_feedback"), &QAction::triggered, this, [this] { dialogs.feedback(); });
    connect(add(help, tr("快捷键"), "action_shortcut_list"), &QAction::triggered, this,
            [this] { dialogs.shortcut_list(); });
    // The document entries hand their address to the desktop, which opens it in the program
    // registered for it, rather than showing a page inside the editor.
    connect(add(help, tr("使用手册"), "action_user_manual"), &QAction::triggered, this,
            [] { OpenDocument(URL_USER_MANUAL); });
    connect(add(help, tr("常见问题"), "action_faq"), &QAction::triggered, this, [] { OpenDocument(URL_FAQ); });

    QMenu* more = AddMenu(tr("更多"));
    connect(add(more, tr("用户协议"), "action_user_agreement"), &QAction::triggered, this,
            [] { OpenDocument(URL_USER_AGREEMENT); });
    connect(add(more, tr("隐私政策"), "action_privacy_policy"), &QAction::triggered, this,
            [] { OpenDocument(URL_PRIVACY_POLICY); });
}

// Replaces the submenu's whole content with the given works, keeping their order. Passing an empty
// list empties the submenu and disables it.
void EditorMenuBar::UpdateRecentWorks(const QList<std::shared_ptr<UserWorkInfo>>& works) {
    if (!recent_menu_) {
        return;
    }
    // The actions are the submenu's children: clear() deletes them.
    recent_menu_->clear();
    // mid() returns the whole list when it is shorter than the limit. The cut comes before
    // AddRecentWork skips null records, so a null among the first kRecentLimit works uses up a
    // place and is not replaced by a later one.
    for (const std::shared_ptr<UserWorkInfo>& work : works.mid(0, kRecentLimit)) {
        AddRecentWork(work);
    }
    // Decided from the entries really added, not from the size of the list: a list of nothing but
    // null records also leaves the submenu disabled.
    recent_menu_->menuAction()->setEnabled(!recent_menu_->isEmpty());
}

// Appends one entry at the end of the submenu; a null record is ignored. The limit is applied in
// UpdateRecentWorks, not here.
void EditorMenuBar::AddRecentWork(const std::shared_ptr<UserWorkInfo>& work) {
    if (!recent_menu_ || !work) {
        return;
    }
    const QString path = work->GetPath();
    // baseName() cuts the file name at its first dot, so a path ending in "demo.v2.abc" is shown
    // as "demo".
    const QString name = QFileInfo(path).baseName();
    auto* action = new QAction(name, recent_menu_);
    action->setObjectName(name);
    // The entry shows only the short name, so the full path travels in the action's data for the
    // click to read.
    action->setData(path);
    recent_menu_->addAction(action);
    // Needed when an entry is added on its own to a submenu that was still disabled for being
    // empty.
    recent_menu_->menuAction()->setEnabled(true);
    // Two records may show one name; each entry opens its own record.
    connect(action, &QAction::triggered, window_, [this, action, work] {
        // The handler holds a shared pointer, so the record lives at least as long as its entry.
        // The id is read from the record at the click, while the path is the one stored when the
        // entry was made. The leading true marks the request as coming from the list, as in
        // EditorFileFlow::RequestOpenWork.
        open_recent_(true, work->GetId(), action->data().toString());
    });
}

}  // namespace vynoa
