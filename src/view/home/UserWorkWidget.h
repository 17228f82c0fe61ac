#pragma once
// The home page's recent works list: one row per work of the works centre,
// newest first. A click opens a work (SlJumpCreation); the context menu
// renames, deletes or shows the file's folder; SearchWorks filters by file
// name. The select-all box sets the mode: cleared, actions act on the current
// row and a click opens it; ticked, delete acts on the ticked rows and a
// click toggles a row's box. UI thread only.
//
// A row's widget is made when the row first comes into view (or is asked
// for by RowAt): a list of a thousand works costs about what a plain list
// of a thousand texts does. What a row shows and its box's tick live in its
// list item (`UserWorkListItem`) until then.
//
// Built by its panel: constructor, then InitView, then InitConnect (which
// asks for the first load).

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "models/works/UserWorkCenter.h"
#include "view/home/UserWorkWidgetContract.h"
#include "view/home/WorkListForm.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vynoa {

class ItemUserWorkListWidget;
class UserWorkListItem;
class UserWorkWidgetPresenter;
class VNMenu;

class UserWorkWidget : public QWidget, public UserWorkWidgetContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::UserWorkWidgetContract::ViewInterface)
public:
    // `centre` (null: the program's centre) must outlive the widget.
    explicit UserWorkWidget(QWidget* parent = nullptr, UserWorkCenter* centre = nullptr);
    ~UserWorkWidget() override;

    void InitView() override;
    void InitConnect() override;

    void AddUserWork(std::shared_ptr<UserWorkInfo> work) override;
    void ShowUserWorks(QList<std::shared_ptr<UserWorkInfo>> works) override;
    void ShowWorksCount(int count) override;
    void SortUserWorks() override;
    void UpdateUserWorkName(int id, QString new_path) override;
    void RemoveUserWorks(QList<int> ids) override;
    // The busy overlay through the home page's gate (the list loads before
    // the home window is shown).
    void ShowLoading() override;
    void HideLoading() override;

    // Shows the rows whose file name (suffix included) contains `text`,
    // case-sensitively; all rows for an empty text.
    void SearchWorks(const QString& text);

    // For the panel and for tests.
    UserWorkWidgetPresenter* Presenter() const { return presenter_; }
    QListWidget* ListWidget() const { return list_widget_; }
    QLabel* WelcomeLabel() const { return welcome_label_; }
    QCheckBox* SelectAllBox() const { return all_check_cb_; }
    // The row's widget, made now if it was not yet.
    ItemUserWorkListWidget* RowAt(int row) const;
    // The row's widget if it was made, else null.
    ItemUserWorkListWidget* MadeRowAt(int row) const;
    // The context menu while it is open, else null.
    VNMenu* OpenMenu() const { return open_menu_; }
    bool IsRenaming() const { return renaming_; }

signals:
    void SlNotifyUserWorksCountChange(int count);
    void SlJumpCreation(vynoa::UserWorkCenter::WorkOpenType type, int work_id, QString path);

private slots:
    void OnItemClicked(QListWidgetItem* item);
    void OnItemChecked();
    void OnShowContextMenu(QPoint pos);
    void OnRenameWorkAction();
    void OnDeleteWorksAction();
    void OnDetailExploreAction();
    void OnRenameWorkFinish(int id, QString new_name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UserWorkListItem* ItemAt(int row) const;
    UserWorkListItem* ItemOfWork(int id) const;
    // Makes the widgets of the rows in view that have none; at once, or
    // once this turn of the event loop has done what it is doing (before
    // the list is painted).
    void MakeShownRows();
    void MakeShownRowsSoon();
    void SetRowChecked(int row, bool checked);
    bool IsSelectionMode() const;
    ItemUserWorkListWidget* CurrentRow() const;
    void SetWorkListVisible(bool has_rows);
    void SetAllChecked(bool checked);

    UserWorkWidgetPresenter* presenter_ = nullptr;
    WorkListForm form_;
    QCheckBox* all_check_cb_ = nullptr;
    QListWidget* list_widget_ = nullptr;
    QLabel* welcome_label_ = nullptr;
    VNMenu* open_menu_ = nullptr;
    bool renaming_ = false;
    bool rows_due_ = false;
    QString search_text_;
};

}  // namespace vynoa
