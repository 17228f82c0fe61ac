#include "view/create/RisingFallingToneDialog.h"

#include <QAction>
#include <QCursor>
#include <QStringList>

#include "ui_RisingFallingToneDialog.h"
#include "view/common/MenuCommon.h"
#include "view/common/DialogSetUp.h"
#include "view/common/NumberField.h"

namespace vynoa {

namespace {

constexpr int kListMinWidth = 60;
// The list opens this far above the pointer.
constexpr int kListAbovePointer = 222;

}  // namespace

RisingFallingToneDialog::RisingFallingToneDialog(int tone, QWidget* parent)
    : QDialog(parent), tone_(tone), ui_(std::make_unique<::Ui::RisingFallingToneDialog>()) {
    ui_->setupUi(this);
    connect(ui_->post_bt, &QPushButton::clicked, this, &RisingFallingToneDialog::Confirm);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->tone_sel_click, &QPushButton::clicked, this, &RisingFallingToneDialog::toneSelClick);

    field_ = new NumberField(ui_->tone_edit, NumberRule::Range(kMinTone, kMaxTone));
    // As it is, even when the pattern's transposition is out of the range.
    ui_->tone_edit->setText(QString::number(tone_));
    // For screen readers: the caption beside them.
    ui_->tone_edit->setAccessibleName(ui_->label_2->text());
    ui_->tone_sel_click->setAccessibleName(tr("选择%1").arg(ui_->label_2->text()));
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->label)
        ->Close(ui_->close_bt)
        ->Default(ui_->post_bt)
        ->FirstFocus(ui_->tone_edit);
}

RisingFallingToneDialog::~RisingFallingToneDialog() = default;

int RisingFallingToneDialog::FieldValue() const {
    return ui_->tone_edit->text().toInt();  // 0 when it does not parse
}

void RisingFallingToneDialog::Confirm() {
    // The opening value as it was shown stays itself, also one out of range.
    const bool untouched = ui_->tone_edit->text() == QString::number(tone_);
    const int value = untouched ? tone_ : static_cast<int>(field_->Take());
    if (value != tone_) {
        emit notifyToneChange(value);
    }
    accept();
}

void RisingFallingToneDialog::toneSelClick() {
    auto* menu = new MenuCommon(kListMinWidth, this);  // deletes itself when it closes
    QStringList items;
    for (int value = kMaxTone; value >= kMinTone; --value) {
        items << QString::number(value);
    }
    const int checked = items.indexOf(QString::number(FieldValue()));
    menu->SetItems(items, checked < 0 ? 0 : checked);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { ui_->tone_edit->setText(action->text()); });
    menu->exec(QCursor::pos() - QPoint(0, kListAbovePointer));
}

}  // namespace vynoa
