#include "view/create/BPMSettingDialog.h"

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "ui_BPMSettingDialog.h"
#include "view/common/DialogSetUp.h"
#include "view/common/NumberField.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

namespace {

constexpr int kBpmDecimals = 1;

}  // namespace

BPMSettingDialog::BPMSettingDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::BPMSettingDialog>()) {
    ui_->setupUi(this);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->post_bt, &QPushButton::clicked, this, &QDialog::accept);

    bpm_field_ = new NumberField(ui_->bpm_et_, NumberRule::Range(WorkLimits::kMinBpm, WorkLimits::kMaxBpm, kBpmDecimals));
    bpm_field_->Show(NewWorkPreferences::Read(ModelProvider::GetInstance()).bpm);
    // For screen readers: the caption beside it, and what it takes.
    ui_->bpm_et_->setAccessibleName(ui_->label->text());
    ui_->bpm_et_->setAccessibleDescription(ui_->label_2->text());
    // Opens in the field with the tempo selected: typing replaces it and
    // Return confirms.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
        ->Title(ui_->label_5)
        ->Close(ui_->close_bt)
        ->Default(ui_->post_bt)
        ->FirstFocus(ui_->bpm_et_);
}

BPMSettingDialog::~BPMSettingDialog() = default;

float BPMSettingDialog::GetBpm() {
    return static_cast<float>(bpm_field_->Take());
}

}  // namespace vynoa
