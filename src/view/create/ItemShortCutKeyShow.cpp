#include "view/create/ItemShortCutKeyShow.h"

#include "ui_ItemShortCutKeyShow.h"
#include "view/common/FramelessWindow.h"

namespace vynoa {

ItemShortCutKeyShow::ItemShortCutKeyShow(const ShortcutKeyItem& item, QWidget* parent)
    : QDialog(parent), item(item), ui_(std::make_unique<::Ui::ItemShortCutKeyShow>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kTool);
    ui_->name_lb->setText(item.name);
    ui_->key_lb->setText(item.key);
}

ItemShortCutKeyShow::~ItemShortCutKeyShow() = default;

}  // namespace vynoa
