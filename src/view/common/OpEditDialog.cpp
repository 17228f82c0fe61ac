#include "view/common/OpEditDialog.h"

#include "ui_OpEditDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

OpEditDialog::OpEditDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::OpEditDialog>()) {
    ui_->setupUi(this);
    connect(ui_->confirm_bt, &QPushButton::clicked, this, &OpEditDialog::confirm);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &OpEditDialog::cancel);
    // Pasted text arrives without its formatting, and no menu offers any.
    ui_->content_line_edit->setContextMenuPolicy(Qt::NoContextMenu);
    ui_->content_line_edit->setAcceptRichText(false);
    // The field gets the keys: Return breaks a line there; Ctrl+Return
    // confirms and Tab leaves the field (DialogSetUp).
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->op_title)
        ->Close(ui_->close_bt)
        ->Default(ui_->confirm_bt)
        ->FirstFocus(ui_->content_line_edit);
}

OpEditDialog::~OpEditDialog() = default;

void OpEditDialog::SetTitle(const QString& title) {
    ui_->op_title->setText(title);
    NameWindowAfterTitle(ui_->op_title);
    // The field is what the title asks for.
    ui_->content_line_edit->setAccessibleName(title);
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
