#include "view/home/UserWorkListItem.h"

#include <QSize>

#include "models/records/UserWorkInfo.h"
#include "view/home/WorkListForm.h"

namespace vynoa {

UserWorkListItem::UserWorkListItem(std::shared_ptr<UserWorkInfo> work) : work_(std::move(work)) {
    setSizeHint(kWorkListRowSize);
    RefreshSortKey();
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

void UserWorkListItem::RefreshSortKey() {
    const QDateTime time = work_->GetModifyTime();
    // An unchanged key is not set again: each change repaints the list.
    if (data(Qt::UserRole).toDateTime() != time || !data(Qt::UserRole).isValid()) {
        setData(Qt::UserRole, time);
    }
}

}  // namespace vynoa
