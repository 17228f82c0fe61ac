#include "view/create/SaveTipsDialog.h"

#include "ui_SaveTipsDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

SaveTipsDialog::SaveTipsDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::SaveTipsDialog>()) {
    ui_->setupUi(this);
    // "确认" (save) is the default and has the focus when the prompt opens:
    // Return saves; a focused "不保存" or "取消" takes its own Return. The
    // close button rejects: kCancel.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
        ->Title(ui_->label_2)
        ->Close(ui_->close_bt)
        ->Default(ui_->save_bt);
    connect(ui_->save_bt, &QPushButton::clicked, this, [this] { done(kSave); });
    connect(ui_->not_save_bt, &QPushButton::clicked, this, [this] { done(kDontSave); });
    connect(ui_->cancel_bt, &QPushButton::clicked, this, [this] { done(kCancel); });
}

SaveTipsDialog::~SaveTipsDialog() = default;

void SaveTipsDialog::reject() {
    done(kCancel);
}

}  // namespace vynoa
