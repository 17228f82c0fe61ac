#include "view/common/OpSelDialog.h"

#include <QLayout>

#include <algorithm>

#include "ui_OpSelDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

OpSelDialog::OpSelDialog(const QString& title, const QString& content, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::OpSelDialog>()), title_(title), content_(content) {
    ui_->setupUi(this);
    ui_->op_title->setText(title_);
    ui_->op_content->setText(content_);
    // A question of several lines (a work's name and folder) is shown whole:
    // the dialog grows with its text at the width it has (its style sheet's
    // margins taken first).
    ui_->op_content->ensurePolished();
    ui_->op_content->setMinimumHeight(
        std::max(ui_->op_content->minimumHeight(), ui_->op_content->heightForWidth(std::max(width(), minimumWidth()))));
    setMinimumHeight(std::max(minimumHeight(), layout()->minimumSize().height()));
    resize(width(), std::max(height(), minimumHeight()));
    // Return answers "确定", the highlighted answer; a focused "取消" still
    // answers Return itself.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->op_title)
        ->Close(ui_->close_bt)
        ->Default(ui_->confirm_bt);
    connect(ui_->confirm_bt, &QPushButton::clicked, this, &OpSelDialog::confirm);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &OpSelDialog::cancel);
}

OpSelDialog::~OpSelDialog() = default;

void OpSelDialog::confirm() {
    accept();
}

void OpSelDialog::cancel() {
    emit SnDeclined();
    reject();
}

}  // namespace vynoa
