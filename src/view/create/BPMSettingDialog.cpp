#include "view/create/BPMSettingDialog.h"

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "ui_BPMSettingDialog.h"
#include "view/common/FramelessWindow.h"
#include "view/common/NumberField.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

namespace {

constexpr int kBpmDecimals = 1;

}  // namespace

BPMSettingDialog::BPMSettingDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::BPMSettingDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kWindow);
    SetUpTitleCloseButton(ui_->close_bt);
    NameWindowAfterTitle(ui_->label_5);

    connect(ui_->close_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->post_bt, &QPushButton::clicked, this, &QDialog::accept);

    bpm_field_ = new NumberField(ui_->bpm_et_, NumberRule::Range(WorkLimits::kMinBpm, WorkLimits::kMaxBpm, kBpmDecimals));
    bpm_field_->Show(NewWorkPreferences::Read(ModelProvider::GetInstance()).bpm);
}

BPMSettingDialog::~BPMSettingDialog() = default;

float BPMSettingDialog::GetBpm() {
    return static_cast<float>(bpm_field_->Take());
}

}  // namespace vynoa
