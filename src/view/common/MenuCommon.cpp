/*
 * Fills a SettingMenu with mutually exclusive text entries that can be replaced by a later call.
 */
#include "view/common/MenuCommon.h"

#include <QActionGroup>

#include "view/common/StyleConstants.h"

namespace vynoa {

MenuCommon::MenuCommon(int minimum_width, QWidget* parent)
    : SettingMenu(parent, SettingMenuStyle(13, QStringLiteral("#FF3A3A"), 22, 10)) {
    setMinimumWidth(minimum_width);
}

void MenuCommon::SetItems(const QStringList& items, int current) {
    clear();
    // Null on the first call; later calls drop the old group instead of piling them up.
    delete group_;
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        group_->addAction(AddChoice(items[i], items[i], i == current));
    }
}

}  // namespace vynoa
