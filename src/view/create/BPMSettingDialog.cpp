#include "view/create/BPMSettingDialog.h"

#include <QDoubleValidator>
#include <QEvent>

#include <algorithm>
#include <cmath>

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "ui_BPMSettingDialog.h"
#include "view/common/FramelessWindow.h"
#include "view/create/NumberField.h"
#include "works/project/ProjectFileManager.h"

namespace vynoa {

namespace {

constexpr double kMinBpm = ProjectFileManager::kMinBpm;
constexpr double kMaxBpm = ProjectFileManager::kMaxBpm;
constexpr int kBpmDecimals = 1;
constexpr int kBpmMaxLength = 5;

// A tempo in range from any number: one that is not finite counts as 0.
double ClampBpm(double value) {
    return std::clamp(std::isfinite(value) ? value : 0.0, kMinBpm, kMaxBpm);
}

QString BpmText(double value) {
    return QString::number(ClampBpm(value), 'f', kBpmDecimals);
}

}  // namespace

BPMSettingDialog::BPMSettingDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::BPMSettingDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kWindow);

    connect(ui_->close_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->post_bt, &QPushButton::clicked, this, &QDialog::accept);

    // The range only; any number of decimals may be typed.
    auto* validator = new QDoubleValidator(ui_->bpm_et_);
    validator->setRange(kMinBpm, kMaxBpm);
    validator->setNotation(QDoubleValidator::StandardNotation);
    SetUpNumberField(ui_->bpm_et_, validator, kBpmMaxLength);
    ui_->bpm_et_->installEventFilter(this);
    ui_->bpm_et_->setText(BpmText(ModelProvider::GetInstance()->GetDoubleValue(
        NewWorkPreferences::kGroup, NewWorkPreferences::kBpmKey, NewWorkPreferences::kDefaultBpm)));
}

BPMSettingDialog::~BPMSettingDialog() = default;

float BPMSettingDialog::GetBpm() {
    AdjustBpm();
    return ui_->bpm_et_->text().toFloat();
}

bool BPMSettingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->bpm_et_ && event->type() == QEvent::FocusOut) {
        AdjustBpm();
    }
    return QDialog::eventFilter(watched, event);
}

void BPMSettingDialog::AdjustBpm() {
    ui_->bpm_et_->setText(BpmText(ui_->bpm_et_->text().toDouble()));  // 0 when it is no number
}

}  // namespace vynoa
