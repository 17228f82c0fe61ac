/*
 * Copies an item's name and key text into the form's two labels once, at construction; later
 * changes to the caller's item do not show.
 */
#include "view/create/ItemShortCutKeyShow.h"

#include "ui_ItemShortCutKeyShow.h"

namespace vynoa {

ItemShortCutKeyShow::ItemShortCutKeyShow(const ShortcutKeyItem& item, QWidget* parent)
    : QWidget(parent), item(item), ui_(std::make_unique<::Ui::ItemShortCutKeyShow>()) {
    ui_->setupUi(this);
    ui_->name_lb->setText(item.name);
    ui_->key_lb->setText(item.key);
}

ItemShortCutKeyShow::~ItemShortCutKeyShow() = default;

}  // namespace vynoa
