#include "view/create/SaveTipsDialog.h"

#include "ui_SaveTipsDialog.h"
#include "view/common/FramelessWindow.h"

namespace vynoa {

SaveTipsDialog::SaveTipsDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::SaveTipsDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kWindow);
    SetUpTitleCloseButton(ui_->close_bt);
    NameWindowAfterTitle(ui_->label_2);
    // "确认" (save) is the default and has the focus when the prompt opens:
    // Return saves; a focused "不保存" or "取消" takes its own Return.
    ui_->save_bt->setDefault(true);
    ui_->save_bt->setFocus(Qt::OtherFocusReason);
    connect(ui_->save_bt, &QPushButton::clicked, this, [this] { done(kSave); });
    connect(ui_->not_save_bt, &QPushButton::clicked, this, [this] { done(kDontSave); });
    connect(ui_->cancel_bt, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(ui_->close_bt, &QPushButton::clicked, this, [this] { done(kCancel); });
}

SaveTipsDialog::~SaveTipsDialog() = default;

void SaveTipsDialog::reject() {
    done(kCancel);
}

}  // namespace vynoa
