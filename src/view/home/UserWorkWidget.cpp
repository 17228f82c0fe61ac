/*
 * Shows the recent works as a list whose entries hold the state, while row widgets are made only
 * for entries that come into view. Ticks and names are written to the entry first and then to its
 * widget if it has one, so a row made later shows the same. Adding, sorting, removing, searching,
 * showing and resizing queue a MakeShownRows pass, and scrolling runs it directly. User actions
 * leave as signals or go to the presenter, which this widget owns. InitView has to run before the
 * methods that touch the list.
 */
#include "view/home/UserWorkWidget.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/home/HomeLoadingGate.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/UserWorkListItem.h"
#include "view/home/UserWorkWidgetPresenter.h"
#include "view/home/WorkListForm.h"
#include "view/home/WorkRowStyle.h"
#include "view/home/WorkTextFormat.h"

namespace vynoa {

UserWorkWidget::UserWorkWidget(QWidget* parent, UserWorkCenter* centre) : QWidget(parent) {
    form_ = BuildWorkListForm(this);
    all_check_cb_ = new QCheckBox(form_.title_bar);
    all_check_cb_->setObjectName(QStringLiteral("all_check_cb_"));
    all_check_cb_->setStyleSheet(kWorkRowCheckBoxStyle);
    // A box without text: screen readers go by its name.
    all_check_cb_->setAccessibleName(QStringLiteral("全选"));
    form_.title_layout->addWidget(all_check_cb_);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kNameTitle), 110, 50);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kSingersTitle), 120, 50);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kDurationTitle), 35, 49);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kModifyTimeTitle), 72, 50);
    form_.content->setStyleSheet(QStringLiteral("background-color: transparent;"));

    presenter_ = new UserWorkWidgetPresenter(this, centre);
    presenter_->InitSn();
}

UserWorkWidget::~UserWorkWidget() {
    // Runs before the QWidget base class deletes the child widgets, so the form still exists while
    // the presenter is torn down.
    delete presenter_;
}

// Sets list_widget_, which most row methods use without a null test.
void UserWorkWidget::InitView() {
    welcome_label_ = new QLabel(QStringLiteral("Hi，欢迎使用Vynoa 3，这将是一次全新的创作体验！"), form_.content);
    welcome_label_->setStyleSheet(QStringLiteral("font-size:14px;color:#6F7274;"));
    welcome_label_->setMargin(30);
    welcome_label_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    welcome_label_->hide();
    AddWorkList(form_, welcome_label_);
    list_widget_ = form_.list;
    list_widget_->setAccessibleName(QStringLiteral("最近使用"));

    connect(list_widget_, &QListWidget::customContextMenuRequested, this, &UserWorkWidget::OnShowContextMenu);
    connect(list_widget_, &QListWidget::itemClicked, this, &UserWorkWidget::OnItemClicked);
    OpenRowsByKeys(list_widget_, [this](QListWidgetItem* item) { OnItemClicked(item); });
    // The clicked signal comes only from the user, not from setCheckState. With toggled, unticking
    // one of three rows would clear this box through OnItemChecked and so untick the other two as
    // well.
    connect(all_check_cb_, &QCheckBox::clicked, this, &UserWorkWidget::SetAllChecked);
    // Rows get their widgets as they come into view.
    connect(list_widget_->verticalScrollBar(), &QScrollBar::valueChanged, this, &UserWorkWidget::MakeShownRows);
    list_widget_->viewport()->installEventFilter(this);
}

void UserWorkWidget::ShowLoading() {
    HomeLoadingGate::Show(this);
}

void UserWorkWidget::HideLoading() {
    HomeLoadingGate::Hide(this);
}

void UserWorkWidget::InitConnect() {
    presenter_->InitData();
}

// A row out of range gives null, as QListWidget::item() returns null and the cast keeps it.
UserWorkListItem* UserWorkWidget::ItemAt(int row) const {
    // Every item of this list is one of ours.
    return static_cast<UserWorkListItem*>(list_widget_->item(row));
}

// Searches from the top and returns null when no entry has the id, for instance after the work was
// removed.
UserWorkListItem* UserWorkWidget::ItemOfWork(int id) const {
    for (int i = 0; i < list_widget_->count(); ++i) {
        if (ItemAt(i)->WorkId() == id) {
            return ItemAt(i);
        }
    }
    return nullptr;
}

// Never creates a widget: null means that the row has none yet or does not exist. Callers that
// only update what is already made use this instead of RowAt.
ItemUserWorkListWidget* UserWorkWidget::MadeRowAt(int row) const {
    QListWidgetItem* item = list_widget_->item(row);
    return item ? qobject_cast<ItemUserWorkListWidget*>(list_widget_->itemWidget(item)) : nullptr;
}

// Returns the row's widget and makes it on first use, filled from the entry's name and tick. Null
// only when the row does not exist.
ItemUserWorkListWidget* UserWorkWidget::RowAt(int row) const {
    UserWorkListItem* item = ItemAt(row);
    if (!item) {
        return nullptr;
    }
    if (ItemUserWorkListWidget* made = MadeRowAt(row)) {
        return made;
    }
    // Making a row's widget changes what the list shows, not what it holds:
    // the list stays logically unchanged for a const caller.
    auto* self = const_cast<UserWorkWidget*>(this);
    auto* widget = new ItemUserWorkListWidget(item->Work(), self);
    widget->SetWorkName(item->NamePath());
    // Name and tick are copied before the signals are connected, so nothing these setters emit can
    // reach OnItemChecked.
    widget->SetChecked(item->IsChecked());
    const int id = item->WorkId();
    // Captures the work's id rather than the row or the item: sorting moves rows and removal
    // deletes items, so the entry is looked up again at each tick.
    connect(widget, &ItemUserWorkListWidget::SnOnItemChecked, self, [self, widget, id] {
        if (UserWorkListItem* own = self->ItemOfWork(id)) {
            own->SetChecked(widget->IsChecked());
        }
        self->OnItemChecked();
    });
    connect(widget, &ItemUserWorkListWidget::SnOnRenameEditFinished, self, &UserWorkWidget::OnRenameWorkFinish);
    // The list owns the widget from here on.
    list_widget_->setItemWidget(item, widget);
    return widget;
}

void UserWorkWidget::MakeShownRows() {
    // Cleared first, so that a request made during this pass queues another one instead of being
    // lost.
    rows_due_ = false;
    if (!list_widget_->isVisible()) {
        return;  // shown later: the viewport's show makes them
    }
    const QRect view = list_widget_->viewport()->rect();
    // Probes one pixel inside the top left corner to start at the first row in view. With 500
    // works scrolled to row 200, the loop begins at 200; if nothing lies there, it begins at 0.
    const QModelIndex first = list_widget_->indexAt(QPoint(view.left() + 1, view.top() + 1));
    for (int i = first.isValid() ? first.row() : 0; i < list_widget_->count(); ++i) {
        QListWidgetItem* item = list_widget_->item(i);
        if (item->isHidden()) {
            continue;
        }
        const QRect rect = list_widget_->visualItemRect(item);
        // Rows lie top to bottom in index order, so the first one below the view ends the search.
        if (rect.top() > view.bottom()) {
            break;
        }
        // A row that is only partly in view counts too.
        if (rect.intersects(view) && !MadeRowAt(i)) {
            RowAt(i);
        }
    }
}

void UserWorkWidget::MakeShownRowsSoon() {
    // One queued pass serves all requests made before it runs: adding 100 works in a row queues a
    // single pass.
    if (rows_due_) {
        return;
    }
    rows_due_ = true;
    // Queued at normal priority: it runs before the list's next paint, which
    // waits behind it at low priority.
    QMetaObject::invokeMethod(this, &UserWorkWidget::MakeShownRows, Qt::QueuedConnection);
}

bool UserWorkWidget::eventFilter(QObject* watched, QEvent* event) {
    if (list_widget_ && watched == list_widget_->viewport() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        MakeShownRowsSoon();
    }
    // The event is only observed, so the viewport still gets its own show and resize handling.
    return QWidget::eventFilter(watched, event);
}

// Appends at the end without placing the work by time; the order comes from SortUserWorks. The
// list takes ownership of the item.
void UserWorkWidget::AddUserWork(std::shared_ptr<UserWorkInfo> work) {
    auto* item = new UserWorkListItem(std::move(work));
    list_widget_->insertItem(list_widget_->count(), item);
    if (IsFoundBySearch(item->WorkPath(), search_text_)) {
        // A work saved after the last one was deleted: the list comes back.
        SetWorkListVisible(true);
    } else {
        // The active search applies to new works too. The entry is kept but hidden, so a later
        // search can bring it back.
        item->setHidden(true);
    }
    MakeShownRowsSoon();
}

void UserWorkWidget::ShowUserWorks(QList<std::shared_ptr<UserWorkInfo>> works) {
    for (const auto& work : std::as_const(works)) {
        AddUserWork(work);
    }
    // For an empty list the loop adds nothing, so this call is what switches the list off.
    SetWorkListVisible(!works.isEmpty());
}

void UserWorkWidget::ShowWorksCount(int count) {
    emit SlNotifyUserWorksCountChange(count);
}

void UserWorkWidget::SortUserWorks() {
    // The centre changes modification times (and a save the singers and the
    // duration) in place: refresh the keys and the texts first.
    for (int i = 0; i < list_widget_->count(); ++i) {
        ItemAt(i)->RefreshFromRecord();
        if (ItemUserWorkListWidget* row = MadeRowAt(i)) {
            row->ShowRecord();
        }
    }
    // Descending by the time stored in Qt::UserRole puts the newest work first. The keys must be
    // fresh by now, or the order would follow old times.
    list_widget_->sortItems(Qt::DescendingOrder);
    // Sorting can bring an entry without a widget into view, such as an old work just saved that
    // moves to the top.
    MakeShownRowsSoon();
}

void UserWorkWidget::UpdateUserWorkName(int id, QString new_path) {
    for (int i = 0; i < list_widget_->count(); ++i) {
        UserWorkListItem* item = ItemAt(i);
        if (item->WorkId() == id) {
            // Stored in the entry as well, so a row whose widget is made later also shows the new
            // name.
            item->SetNamePath(new_path);
            if (ItemUserWorkListWidget* row = MadeRowAt(i)) {
                row->SetWorkName(new_path);
            }
            return;
        }
    }
}

void UserWorkWidget::RemoveUserWorks(QList<int> ids) {
    // Goes backwards because taking a row moves the later ones up. Going forwards to remove rows 1
    // and 2, taking row 1 would move row 2 into its place, and the loop would step past it.
    for (int i = list_widget_->count() - 1; i >= 0; --i) {
        if (ids.contains(ItemAt(i)->WorkId())) {
            // takeItem gives the item back to the caller, so it has to be deleted here.
            delete list_widget_->takeItem(i);
        }
    }
    SetWorkListVisible(list_widget_->count() != 0);
    // Ends selection mode, which IsSelectionMode reads from this box.
    all_check_cb_->setCheckState(Qt::Unchecked);
    MakeShownRowsSoon();
}

void UserWorkWidget::SearchWorks(const QString& text) {
    // Kept so that AddUserWork can test works that arrive while the search is active.
    search_text_ = text;
    SetWorkListVisible(FilterWorkList(list_widget_, text, [this](int i) { return ItemAt(i)->WorkPath(); }));
    MakeShownRowsSoon();
}

// The entry holds the tick that deletion reads; the widget only displays it. This makes no widget,
// so ticking a long list stays cheap.
void UserWorkWidget::SetRowChecked(int row, bool checked) {
    ItemAt(row)->SetChecked(checked);
    if (ItemUserWorkListWidget* widget = MadeRowAt(row)) {
        widget->SetChecked(checked);
    }
}

// Selection mode has no flag of its own. With two of three works ticked, OnItemChecked leaves the
// box clear, and a click on a row still opens the work.
bool UserWorkWidget::IsSelectionMode() const {
    return all_check_cb_->isChecked();
}

// Makes the widget if the current row has none, since a rename needs one to edit in.
ItemUserWorkListWidget* UserWorkWidget::CurrentRow() const {
    QListWidgetItem* item = list_widget_->currentItem();
    return item ? RowAt(list_widget_->row(item)) : nullptr;
}

void UserWorkWidget::SetWorkListVisible(bool has_rows) {
    ShowWorkList(form_, has_rows);
}

void UserWorkWidget::SetAllChecked(bool checked) {
    for (int i = 0; i < list_widget_->count(); ++i) {
        SetRowChecked(i, checked);
    }
}

void UserWorkWidget::OnItemClicked(QListWidgetItem* item) {
    const int row = list_widget_->row(item);
    UserWorkListItem* entry = ItemAt(row);
    if (!entry) {
        return;
    }
    // Tested before the selection mode, so a row whose project file is gone shows the toast in
    // both modes.
    if (!QFileInfo::exists(entry->WorkPath())) {
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("指定工程文件不存在!"));
        return;
    }
    if (IsSelectionMode()) {
        SetRowChecked(row, !entry->IsChecked());
        return;
    }
    emit SlJumpCreation(UserWorkCenter::USER_WORK, entry->WorkId(), entry->WorkPath());
}

void UserWorkWidget::OnItemChecked() {
    // Starts false for an empty list, so the box is not ticked when there is nothing to select.
    // The loop stops at the first unticked entry.
    bool all = list_widget_->count() > 0;
    for (int i = 0; all && i < list_widget_->count(); ++i) {
        all = ItemAt(i)->IsChecked();
    }
    all_check_cb_->setCheckState(all ? Qt::Checked : Qt::Unchecked);
}

void UserWorkWidget::OnShowContextMenu(QPoint pos) {
    if (renaming_ || list_widget_->count() == 0) {
        return;
    }
    VNMenu menu(list_widget_, VNMenu::kWide);
    // Renaming and showing a file act on the current row alone, so only deletion is offered for a
    // selection.
    if (IsSelectionMode()) {
        menu.addAction(QStringLiteral("删除"), this, &UserWorkWidget::OnDeleteWorksAction);
    } else {
        menu.addAction(QStringLiteral("重命名"), this, &UserWorkWidget::OnRenameWorkAction);
        menu.addSeparator();
        menu.addAction(QStringLiteral("删除"), this, &UserWorkWidget::OnDeleteWorksAction);
        menu.addSeparator();
        menu.addAction(QStringLiteral("查看文件"), this, &UserWorkWidget::OnDetailExploreAction);
    }
    // The menu lives on this stack frame and exec() returns once it has closed, so the pointer is
    // valid only in between and is cleared right after.
    open_menu_ = &menu;
    menu.exec(list_widget_->mapToGlobal(pos));
    open_menu_ = nullptr;
}

void UserWorkWidget::OnRenameWorkAction() {
    if (IsSelectionMode()) {
        return;
    }
    ItemUserWorkListWidget* row = CurrentRow();
    if (!row) {
        return;
    }
    // Set before the edit opens, so that no context menu can appear in the meantime or during the
    // edit; OnRenameWorkFinish clears it.
    renaming_ = true;
    // The menu that triggered this is still closing: once it has, the focus
    // goes back to the list, which would finish an edit opened now at once.
    QPointer<ItemUserWorkListWidget> target(row);
    QTimer::singleShot(0, this, [target] {
        if (target) {
            target->StartRename();
        }
    });
}

void UserWorkWidget::OnDeleteWorksAction() {
    // The ids are collected before the dialog opens, because open() returns at once and ticks or
    // the current row may change before the user answers. The lambda keeps its own copy.
    QList<int> ids;
    if (IsSelectionMode()) {
        for (int i = 0; i < list_widget_->count(); ++i) {
            if (ItemAt(i)->IsChecked()) {
                ids.append(ItemAt(i)->WorkId());
            }
        }
    } else if (QListWidgetItem* current = list_widget_->currentItem()) {
        ids.append(ItemAt(list_widget_->row(current))->WorkId());
    }
    auto* dialog = new DeleteWorkDialog(this);
    QPointer<UserWorkWidget> self(this);
    connect(dialog, &QDialog::finished, this, [self, ids, dialog](int result) {
        if (self && result == QDialog::Accepted) {
            self->presenter_->DeleteUserWorks(ids, dialog->IsDeleteLocalFile());
        }
    });
    dialog->open();
}

void UserWorkWidget::OnDetailExploreAction() {
    if (IsSelectionMode()) {
        return;
    }
    if (QListWidgetItem* current = list_widget_->currentItem()) {
        presenter_->ExploreUserWork(ItemAt(list_widget_->row(current))->WorkId());
    }
}

void UserWorkWidget::OnRenameWorkFinish(int id, QString new_name) {
    // Lets the context menu open again. The new name goes to the presenter, and the row's entry is
    // not changed here.
    renaming_ = false;
    presenter_->RenameUserWork(id, new_name);
}

}  // namespace vynoa
