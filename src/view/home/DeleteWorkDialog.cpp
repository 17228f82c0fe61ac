/*
 * Asks for confirmation before work records are deleted, with a checkbox for the local files. The
 * dialog deletes no records or files itself: the buttons only end it as accepted or rejected, and
 * the caller acts on that result together with the checkbox state. The whole form is built in the
 * constructor, with DialogSetUp applied last, once the title and the default button exist.
 */
#include "view/home/DeleteWorkDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/common/DialogSetUp.h"

namespace vynoa {

namespace {

// %1 is the background colour. arg() returns a new string, so the one template serves both
// buttons.
const QString kButtonStyle = QStringLiteral(
    "QPushButton{background:%1;border:1px solid rgba(255, 255, 255, 0.12);border-radius:4px;color:#ffffff;}");

}  // namespace

DeleteWorkDialog::DeleteWorkDialog(QWidget* parent) : QDialog(parent) {
    setFixedSize(360, 180);

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* title = new QLabel(QStringLiteral("删除工程"), this);
    title->setObjectName(QStringLiteral("title_"));
    title->setFixedSize(360, 30);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral(
        "border:none;border-top-left-radius:4px;border-top-right-radius:4px;"
        "border-bottom-left-radius:0px;border-bottom-right-radius:0px;"
        "background:#1C1F22;color:#ffffff;font-size:12px;"));
    grid->addWidget(title, 0, 0);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("dialag_frame_"));
    // 150 px is what the 30 px title leaves of the fixed height of 180.
    frame->setMaximumSize(360, 150);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // Selecting by object name keeps this background off the labels and buttons inside the frame.
    frame->setStyleSheet(QStringLiteral("#dialag_frame_{\n\tbackground: #24282C;\n}"));
    grid->addWidget(frame, 1, 0);

    auto* outer = new QVBoxLayout(frame);
    outer->setSpacing(0);
    // No right margin here, because the button row ends in a fixed spacer of its own.
    outer->setContentsMargins(40, 24, 0, 19);
    auto* column = new QVBoxLayout();
    column->setSpacing(16);
    outer->addLayout(column);

    auto* tip = new QLabel(QStringLiteral("您确定要删除选中的工程记录吗？"), frame);
    tip->setObjectName(QStringLiteral("top_tip_"));
    tip->setFixedSize(180, 16);
    tip->setStyleSheet(QStringLiteral("color:#ffffff;font-size:12px;background:transparent;"));
    column->addWidget(tip);

    // Starts unticked, so local files are included only when the user asks for it.
    delete_cbx_ = new QCheckBox(QStringLiteral("  同时删除本地文件"), frame);
    delete_cbx_->setObjectName(QStringLiteral("delete_cbx_"));
    delete_cbx_->setMaximumSize(130, 16);
    delete_cbx_->setStyleSheet(QStringLiteral(
        "QCheckBox{color:#ffffff;font-size:12px;}"
        "QCheckBox::indicator{width:16px;height:16px;}"
        "QCheckBox::indicator:unchecked{image:url(:/img/home/default_cbx);}"
        "QCheckBox::indicator:checked{image:url(:/img/tips/cb_checked_openmusic);}"));
    column->addWidget(delete_cbx_);
    // Takes up the spare height, which keeps the question at the top and the buttons at the
    // bottom.
    outer->addSpacerItem(new QSpacerItem(20, 28, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(20);
    // Takes up the spare width, pushing both buttons to the right.
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancel_btn_ = new QPushButton(QStringLiteral("取消"), frame);
    cancel_btn_->setObjectName(QStringLiteral("cancel_btn_"));
    cancel_btn_->setFixedSize(60, 22);
    cancel_btn_->setStyleSheet(kButtonStyle.arg(QStringLiteral("#282C30")));
    buttons->addWidget(cancel_btn_, 0, Qt::AlignRight | Qt::AlignBottom);
    ok_btn_ = new QPushButton(QStringLiteral("确认"), frame);
    ok_btn_->setObjectName(QStringLiteral("ok_btn_"));
    ok_btn_->setFixedSize(60, 22);
    ok_btn_->setStyleSheet(kButtonStyle.arg(QStringLiteral("#FF3A3A")));
    buttons->addWidget(ok_btn_, 0, Qt::AlignRight | Qt::AlignBottom);
    buttons->addSpacerItem(new QSpacerItem(19, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    outer->addLayout(buttons);

    connect(ok_btn_, &QPushButton::clicked, this, &DeleteWorkDialog::OnMakeSure);
    connect(cancel_btn_, &QPushButton::clicked, this, &DeleteWorkDialog::OnCancel);
    // Opens on "确认", the default: Return confirms.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)->Title(title)->Default(ok_btn_);
}

// Reports the box whatever the outcome: ticked and then cancelled still gives true, so check the
// dialog's result first. Read it while the dialog exists, at the latest in the finished handler.
bool DeleteWorkDialog::IsDeleteLocalFile() const {
    return delete_cbx_->isChecked();
}

void DeleteWorkDialog::OnMakeSure() {
    accept();
}

// Ends with the same result as Escape, which QDialog turns into reject() by default.
void DeleteWorkDialog::OnCancel() {
    reject();
}

}  // namespace vynoa
