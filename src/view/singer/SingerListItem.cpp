/*
 * Mirrors a singer's favourite flag in the entry's check state, which the dock compares with the
 * singer to notice a change made through the list.
 */
#include "view/singer/SingerListItem.h"

#include "models/singer/AISinger.h"
#include "view/singer/ItemSingerListWidget.h"

namespace vynoa {

SingerListItem::SingerListItem(std::shared_ptr<AISinger> singer)
    : QListWidgetItem(nullptr, kType),
      singer_(std::move(singer)),
      id_(singer_->GetId()),
      name_(singer_->GetName()),
      gender_(singer_->GetGender()) {
    setSizeHint(ItemSingerListWidget::kRowSize);
    setData(Qt::AccessibleTextRole, name_);
    ShowCollected();
}

SingerListItem::~SingerListItem() = default;

void SingerListItem::ShowCollected() {
    const Qt::CheckState state = singer_->IsCollected() ? Qt::Checked : Qt::Unchecked;
    // A new entry has no check state yet but reads as unchecked, so the validity test makes sure
    // an unstarred singer gets one too.
    if (checkState() != state || !data(Qt::CheckStateRole).isValid()) {
        setCheckState(state);
    }
}

bool SingerListItem::IsCheckedCollected() const {
    return checkState() == Qt::Checked;
}

}  // namespace vynoa
