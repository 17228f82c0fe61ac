#pragma once
// The editor window's menu bar: "Vynoa 3", "文件", "编辑", "轨道", "视图",
// "帮助" and "更多"; Alt+F, Alt+E, Alt+T, Alt+V and Alt+H open "文件",
// "编辑", "轨道", "视图" and "帮助" (their titles show no mnemonic). Every
// command key comes from EditorKeys, so the menus, the toolbar and the
// shortcut list name the same keys. The window builds it
// once its docks exist (InitMenuBar) and hands it the works list for the
// recent submenu.
//
// The entries only ask: the file roads go to EditorFileFlow, the edit items
// to the clipboard router and the undo hub, the track entries to the track
// hub, import and export to the transport's signals, the view entries show
// and hide the docks, and the documents open in the desktop's browser.
// UI thread.

#include <QList>
#include <Qt>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "view/common/EditorKeys.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QWidget;

namespace vynoa {

class EditorFileFlow;
class UserWorkInfo;

class EditorMenuBar : public QObject {
    Q_OBJECT
public:
    // The object names of the shortcuts that open the menus start so (Alt
    // with a menu's key: a mnemonic, not a command of the key table).
    static constexpr char kMenuKeyPrefix[] = "menu_key_";
    // The recent submenu's length after a full update.
    static constexpr int kRecentLimit = 15;

    struct Docks {
        QDockWidget* singer = nullptr;
        QDockWidget* history = nullptr;
        // Null for an account without chat partners: no "聊天窗" entry.
        QDockWidget* chat = nullptr;
        QDockWidget* piano = nullptr;
    };

    // The entries that open dialogs; the defaults are the program's (the
    // functions of EditorSeams.h, the shortcut list run modally).
    struct Dialogs {
        std::function<void(QWidget* window)> about;
        std::function<void(QWidget* window)> preferences;
        std::function<void()> feedback;
        std::function<void()> shortcut_list;
    };

    // Builds the menus into `window`'s menu bar; the file flow's four
    // actions go into "文件". `open_recent` opens a recent record (the
    // window's RequestOpenWork: from the list, the record's id, its path).
    EditorMenuBar(QMainWindow* window, EditorFileFlow* file_flow, const Docks& docks,
                  std::function<void(bool from_list, int work_id, const QString& path)> open_recent);

    // Empties the recent submenu and lists the first kRecentLimit records.
    void UpdateRecentWorks(const QList<std::shared_ptr<UserWorkInfo>>& works);
    // Appends one record, beyond the limit too (until the next update).
    void AddRecentWork(const std::shared_ptr<UserWorkInfo>& work);
    QMenu* RecentMenu() const { return recent_menu_; }

    // The action of a command of the key table; null for one without an
    // entry (quit).
    QAction* CommandAction(EditorCommand command) const;

    // The lanes entry's text for the stored lanes state.
    static QString ControlAreaActionText();

    Dialogs dialogs;

private:
    // A menu of the menu bar; Alt with `alt_key` opens it.
    QMenu* AddMenu(const QString& title, Qt::Key alt_key = Qt::Key_unknown);
    QAction* AddCommand(QMenu* menu, const QString& text, EditorCommand command, const char* object_name);
    void BuildAppMenu();
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildTrackMenu();
    void BuildViewMenu(const Docks& docks);
    void BuildHelpMenus();
    void AddDockItem(QMenu* menu, const QString& text, QDockWidget* dock, const char* object_name);
    void RefreshEditEnabled();

    QMainWindow* window_;
    EditorFileFlow* file_flow_;
    std::function<void(bool, int, const QString&)> open_recent_;
    QMenu* recent_menu_ = nullptr;
    QAction* lanes_action_ = nullptr;
    // The clipboard router has reported its gates, or the edit menu has
    // opened, at least once.
    bool gates_reported_ = false;
    QList<QPair<EditorCommand, QAction*>> commands_;
};

}  // namespace vynoa
