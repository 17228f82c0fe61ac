#include "view/create/RisingFallingToneDialog.h"

#include <QAction>
#include <QCursor>
#include <QStringList>

#include "ui_RisingFallingToneDialog.h"
#include "view/common/MenuCommon.h"
#include "view/common/FramelessWindow.h"
#include "view/create/FixUpIntValidator.h"
#include "view/create/NumberField.h"

namespace vynoa {

namespace {

constexpr int kToneMaxLength = 2;  // room for "-6"
constexpr int kListMinWidth = 60;
// The list opens this far above the pointer.
constexpr int kListAbovePointer = 222;

}  // namespace

RisingFallingToneDialog::RisingFallingToneDialog(int tone, QWidget* parent)
    : QDialog(parent), tone_(tone), ui_(std::make_unique<::Ui::RisingFallingToneDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kTool);

    connect(ui_->post_bt, &QPushButton::clicked, this, &RisingFallingToneDialog::Confirm);
    connect(ui_->close_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->tone_sel_click, &QPushButton::clicked, this, &RisingFallingToneDialog::toneSelClick);

    validator_ = new FixUpIntValidator(kMinTone, kMaxTone, tone_, ui_->tone_edit);
    SetUpNumberField(ui_->tone_edit, validator_, kToneMaxLength);
    ui_->tone_edit->setText(QString::number(tone_));
}

RisingFallingToneDialog::~RisingFallingToneDialog() = default;

int RisingFallingToneDialog::FieldValue() const {
    return ui_->tone_edit->text().toInt();  // 0 when it does not parse
}

void RisingFallingToneDialog::Confirm() {
    if (!ui_->tone_edit->hasAcceptableInput()) {
        QString text = ui_->tone_edit->text();
        validator_->fixup(text);
        ui_->tone_edit->setText(text);
    }
    // An opening value outside the range cannot mend the field: the value
    // then stays the opening one.
    const int value = ui_->tone_edit->hasAcceptableInput() ? FieldValue() : tone_;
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
