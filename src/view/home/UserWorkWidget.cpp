#include "view/home/UserWorkWidget.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/home/DeleteWorkDialog.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/SortListWidgetItem.h"
#include "view/home/UserWorkWidgetPresenter.h"
#include "view/home/WorkListForm.h"
#include "view/home/WorkRowStyle.h"

namespace vynoa {

namespace {

using RowItem = SortListWidgetItem<QDateTime>;

}  // namespace

UserWorkWidget::UserWorkWidget(QWidget* parent, UserWorkCenter* centre) : QWidget(parent) {
    form_ = BuildWorkListForm(this);
    all_check_cb_ = new QCheckBox(form_.title_bar);
    all_check_cb_->setObjectName(QStringLiteral("all_check_cb_"));
    all_check_cb_->setStyleSheet(kWorkRowCheckBoxStyle);
    form_.title_layout->addWidget(all_check_cb_);
    AddWorkListTitle(form_.title_layout, QStringLiteral("名称"), 110, 50);
    AddWorkListTitle(form_.title_layout, QStringLiteral("歌手"), 120, 50);
    AddWorkListTitle(form_.title_layout, QStringLiteral("时长"), 35, 49);
    AddWorkListTitle(form_.title_layout, QStringLiteral("最后修改时间"), 72, 50);
    form_.content->setStyleSheet(QStringLiteral("background-color: transparent;"));

    presenter_ = new UserWorkWidgetPresenter(this, centre);
    presenter_->InitSn();
}

UserWorkWidget::~UserWorkWidget() {
    delete presenter_;
}

void UserWorkWidget::InitView() {
    welcome_label_ = new QLabel(QStringLiteral("Hi，欢迎使用Vynoa 3，这将是一次全新的创作体验！"), form_.content);
    welcome_label_->setStyleSheet(QStringLiteral("font-size:14px;color:#6F7274;"));
    welcome_label_->setMargin(30);
    welcome_label_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    welcome_label_->hide();
    AddWorkList(form_, welcome_label_);
    list_widget_ = form_.list;

    connect(list_widget_, &QListWidget::customContextMenuRequested, this, &UserWorkWidget::OnShowContextMenu);
    connect(list_widget_, &QListWidget::itemClicked, this, &UserWorkWidget::OnItemClicked);
    connect(all_check_cb_, &QCheckBox::clicked, this, &UserWorkWidget::SetAllChecked);
}

void UserWorkWidget::InitConnect() {
    presenter_->InitData();
}

ItemUserWorkListWidget* UserWorkWidget::RowAt(int row) const {
    QListWidgetItem* item = list_widget_->item(row);
    return item ? qobject_cast<ItemUserWorkListWidget*>(list_widget_->itemWidget(item)) : nullptr;
}

void UserWorkWidget::AddUserWork(std::shared_ptr<UserWorkInfo> work) {
    auto* item = new RowItem();
    item->setSizeHint(QSize(550, 40));
    item->setData(Qt::UserRole, work->GetModifyTime());
    auto* row = new ItemUserWorkListWidget(work, this);
    list_widget_->insertItem(list_widget_->count(), item);
    list_widget_->setItemWidget(item, row);
    connect(row, &ItemUserWorkListWidget::SnOnItemChecked, this, &UserWorkWidget::OnItemChecked);
    connect(row, &ItemUserWorkListWidget::SnOnRenameEditFinished, this, &UserWorkWidget::OnRenameWorkFinish);
}

void UserWorkWidget::ShowUserWorks(QList<std::shared_ptr<UserWorkInfo>> works) {
    emit SlNotifyUserWorksCountChange(static_cast<int>(works.size()));
    for (const auto& work : std::as_const(works)) {
        AddUserWork(work);
    }
    SetWorkListVisible(!works.isEmpty());
}

void UserWorkWidget::SortUserWorks() {
    // The centre changes modification times in place: refresh the keys first.
    for (int i = 0; i < list_widget_->count(); ++i) {
        if (ItemUserWorkListWidget* row = RowAt(i)) {
            list_widget_->item(i)->setData(Qt::UserRole, row->GetWork()->GetModifyTime());
        }
    }
    list_widget_->sortItems(Qt::DescendingOrder);
}

void UserWorkWidget::UpdateUserWorkName(int id, QString new_path) {
    for (int i = 0; i < list_widget_->count(); ++i) {
        ItemUserWorkListWidget* row = RowAt(i);
        if (row && row->GetWorkId() == id) {
            row->SetWorkName(new_path);
            return;
        }
    }
}

void UserWorkWidget::RemoveUserWorks(QList<int> ids) {
    for (int i = list_widget_->count() - 1; i >= 0; --i) {
        ItemUserWorkListWidget* row = RowAt(i);
        if (row && ids.contains(row->GetWorkId())) {
            delete list_widget_->takeItem(i);
        }
    }
    SetWorkListVisible(list_widget_->count() != 0);
    all_check_cb_->setCheckState(Qt::Unchecked);
}

void UserWorkWidget::SearchWorks(const QString& text) {
    search_text_ = text;
    SetWorkListVisible(FilterWorkList(list_widget_, text, [this](int i) {
        const ItemUserWorkListWidget* row = RowAt(i);
        return row ? row->GetWorkPath() : QString();
    }));
}

bool UserWorkWidget::IsSelectionMode() const {
    return all_check_cb_->isChecked();
}

ItemUserWorkListWidget* UserWorkWidget::CurrentRow() const {
    QListWidgetItem* item = list_widget_->currentItem();
    return item ? qobject_cast<ItemUserWorkListWidget*>(list_widget_->itemWidget(item)) : nullptr;
}

void UserWorkWidget::SetWorkListVisible(bool has_rows) {
    ShowWorkList(form_, has_rows);
}

void UserWorkWidget::SetAllChecked(bool checked) {
    for (int i = 0; i < list_widget_->count(); ++i) {
        if (ItemUserWorkListWidget* row = RowAt(i)) {
            row->SetChecked(checked);
        }
    }
}

void UserWorkWidget::OnItemClicked(QListWidgetItem* item) {
    auto* row = qobject_cast<ItemUserWorkListWidget*>(list_widget_->itemWidget(item));
    if (!row) {
        return;
    }
    if (!QFileInfo::exists(row->GetWorkPath())) {
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("指定工程文件不存在!"));
        return;
    }
    if (IsSelectionMode()) {
        row->SetChecked(!row->IsChecked());
        return;
    }
    emit SlJumpCreation(UserWorkCenter::USER_WORK, row->GetWorkId(), row->GetWorkPath());
}

void UserWorkWidget::OnItemChecked() {
    bool all = list_widget_->count() > 0;
    for (int i = 0; all && i < list_widget_->count(); ++i) {
        ItemUserWorkListWidget* row = RowAt(i);
        all = row && row->IsChecked();
    }
    all_check_cb_->setCheckState(all ? Qt::Checked : Qt::Unchecked);
}

void UserWorkWidget::OnShowContextMenu(QPoint pos) {
    if (renaming_ || list_widget_->count() == 0) {
        return;
    }
    VNMenu menu(list_widget_, VNMenu::kWide);
    if (IsSelectionMode()) {
        menu.addAction(QStringLiteral("删除"), this, &UserWorkWidget::OnDeleteWorksAction);
    } else {
        menu.addAction(QStringLiteral("重命名"), this, &UserWorkWidget::OnRenameWorkAction);
        menu.addSeparator();
        menu.addAction(QStringLiteral("删除"), this, &UserWorkWidget::OnDeleteWorksAction);
        menu.addSeparator();
        menu.addAction(QStringLiteral("查看文件"), this, &UserWorkWidget::OnDetailExploreAction);
    }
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
    QList<int> ids;
    if (IsSelectionMode()) {
        for (int i = 0; i < list_widget_->count(); ++i) {
            ItemUserWorkListWidget* row = RowAt(i);
            if (row && row->IsChecked()) {
                ids.append(row->GetWorkId());
            }
        }
    } else if (ItemUserWorkListWidget* row = CurrentRow()) {
        ids.append(row->GetWorkId());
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
    if (ItemUserWorkListWidget* row = CurrentRow()) {
        presenter_->ExploreUserWork(row->GetWorkId());
    }
}

void UserWorkWidget::OnRenameWorkFinish(int id, QString new_name) {
    renaming_ = false;
    presenter_->RenameUserWork(id, new_name);
}

}  // namespace vynoa
