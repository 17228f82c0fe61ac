/*
 * Offers three exclusive choices for a note and closes with accept or reject; the choice itself
 * stays in the form's button group, and neither slot looks at it.
 */
#include "view/create/CoverFrameNoteDialog.h"

#include "ui_CoverFrameNoteDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

CoverFrameNoteDialog::CoverFrameNoteDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::CoverFrameNoteDialog>()) {
    ui_->setupUi(this);
    // Explicit ids make the group's checkedId() match Choice; QButtonGroup would otherwise assign
    // negative ids, starting at -2.
    ui_->rb_group->setId(ui_->rb1, kKeepNote);
    ui_->rb_group->setId(ui_->rb2, kShortenNote);
    ui_->rb_group->setId(ui_->rb3, kSplitNote);
    // Opens on the first choice (Space checks it, the arrows move through
    // the choices); Return confirms.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->label)
        ->Close(ui_->close_bt)
        ->Default(ui_->post_bt)
        ->FirstFocus(ui_->rb1);
    connect(ui_->post_bt, &QPushButton::clicked, this, &CoverFrameNoteDialog::onPost);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &CoverFrameNoteDialog::onCancel);
}

CoverFrameNoteDialog::~CoverFrameNoteDialog() = default;

void CoverFrameNoteDialog::onPost() {
    accept();
}

void CoverFrameNoteDialog::onCancel() {
    reject();
}

}  // namespace vynoa
