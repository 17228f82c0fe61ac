/*
 * Mirrors a work's record into the item's data roles, the modification time for sorting and the
 * spoken text for screen readers. The record can change in place without the item noticing, so its
 * owner calls RefreshFromRecord afterwards; a name set by a rename survives that refresh.
 */
#include "view/home/UserWorkListItem.h"

#include <QSize>

#include "models/records/UserWorkInfo.h"
#include "view/home/ItemUserWorkListWidget.h"
#include "view/home/WorkListForm.h"

namespace vynoa {

UserWorkListItem::UserWorkListItem(std::shared_ptr<UserWorkInfo> work) : work_(std::move(work)) {
    setSizeHint(kWorkListRowSize);
    RefreshFromRecord();
}

int UserWorkListItem::WorkId() const {
    return work_->GetId();
}

QString UserWorkListItem::WorkPath() const {
    return work_->GetPath();
}

QString UserWorkListItem::NamePath() const {
    return name_path_.isEmpty() ? work_->GetPath() : name_path_;
}

void UserWorkListItem::SetNamePath(const QString& path) {
    name_path_ = path;
    SetDataIfChanged(Qt::AccessibleTextRole, ItemUserWorkListWidget::AccessibleText(*work_, NamePath()));
}

void UserWorkListItem::RefreshFromRecord() {
    SetDataIfChanged(Qt::UserRole, work_->GetModifyTime());
    SetDataIfChanged(Qt::AccessibleTextRole, ItemUserWorkListWidget::AccessibleText(*work_, NamePath()));
}

void UserWorkListItem::SetDataIfChanged(int role, const QVariant& value) {
    // An unchanged value is not set again: each change repaints the list.
    if (data(role) != value || !data(role).isValid()) {
        setData(role, value);
    }
}

}  // namespace vynoa
