#include "view/common/OpEditDialog.h"

#include "ui_OpEditDialog.h"
#include "view/common/FramelessWindow.h"

namespace vynoa {

OpEditDialog::OpEditDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::OpEditDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kTool);
    SetUpTitleCloseButton(ui_->close_bt);
    NameWindowAfterTitle(ui_->op_title);
    connect(ui_->close_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->confirm_bt, &QPushButton::clicked, this, &OpEditDialog::confirm);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &OpEditDialog::cancel);
    // Pasted text arrives without its formatting, and no menu offers any.
    ui_->content_line_edit->setContextMenuPolicy(Qt::NoContextMenu);
    ui_->content_line_edit->setAcceptRichText(false);
    // The field gets the keys: Enter breaks a line there and never presses a
    // button; only "确定" confirms.
    ui_->content_line_edit->setFocus();
}

OpEditDialog::~OpEditDialog() = default;

void OpEditDialog::SetTitle(const QString& title) {
    ui_->op_title->setText(title);
    NameWindowAfterTitle(ui_->op_title);
}

void OpEditDialog::SetContent(const QString& content) {
    // Plain text always: a lyric or a name that looks like markup ("<b>x</b>",
    // "a<b") must come back exactly as it went in when confirmed unchanged.
    ui_->content_line_edit->setPlainText(content);
    ui_->content_line_edit->selectAll();
}

void OpEditDialog::confirm() {
    emit ConfirmContent(ui_->content_line_edit->toPlainText());
    accept();
}

void OpEditDialog::cancel() {
    reject();
}

}  // namespace vynoa
