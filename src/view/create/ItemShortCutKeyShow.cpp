#include "view/create/ItemShortCutKeyShow.h"

#include "ui_ItemShortCutKeyShow.h"

namespace vynoa {

ItemShortCutKeyShow::ItemShortCutKeyShow(const ShortcutKeyItem& item, QWidget* parent)
    : QDialog(parent), item(item), ui_(std::make_unique<::Ui::ItemShortCutKeyShow>()) {
    ui_->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->name_lb->setText(item.name);
    ui_->key_lb->setText(item.key);
}

ItemShortCutKeyShow::~ItemShortCutKeyShow() = default;

}  // namespace vynoa
