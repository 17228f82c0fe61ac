#include "view/create/TimeSignatureSettingDialog.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QIntValidator>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

#include "common/Constants.h"
#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "ui_TimeSignatureSettingDialog.h"
#include "view/common/MenuCommon.h"
#include "view/common/FramelessWindow.h"
#include "view/create/NumberField.h"

namespace vynoa {

namespace {

constexpr int kBeatMaxLength = 2;
constexpr int kMenuMinWidth = 80;

// The entry of `allowed` nearest to `value`; of two as near, the earlier.
int Nearest(const QList<int>& allowed, int value) {
    int best = allowed.first();
    for (int entry : allowed) {
        if (entry == value) {
            return entry;
        }
        if (std::llabs(static_cast<long long>(entry) - value) < std::llabs(static_cast<long long>(best) - value)) {
            best = entry;
        }
    }
    return best;
}

}  // namespace

TimeSignatureSettingDialog::TimeSignatureSettingDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::TimeSignatureSettingDialog>()) {
    ui_->setupUi(this);
    SetUpFramelessWindow(this, FramelessWindowKind::kWindow);

    connect(ui_->close_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->post_bt, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->sel_bt_, &QPushButton::clicked, this, &TimeSignatureSettingDialog::ShowDenominatorMenu);

    denominators_ = BEAT_DENOMINATORS;
    SetUpField(ui_->ts1_et_, NewWorkPreferences::kBeatXKey);
    SetUpField(ui_->ts2_et_, NewWorkPreferences::kBeatYKey);
}

TimeSignatureSettingDialog::~TimeSignatureSettingDialog() = default;

void TimeSignatureSettingDialog::SetUpField(QLineEdit* field, const char* key) {
    SetUpNumberField(field, new QIntValidator(denominators_.first(), denominators_.last(), field), kBeatMaxLength);
    field->installEventFilter(this);
    // As stored: the range is applied when the field is left or read.
    field->setText(QString::number(ModelProvider::GetInstance()->GetIntValue(NewWorkPreferences::kGroup, key, NewWorkPreferences::kDefaultBeat)));
}

int TimeSignatureSettingDialog::GetBeatX() {
    AdjustBeat(true);
    return ui_->ts1_et_->text().toInt();
}

int TimeSignatureSettingDialog::GetBeatY() {
    AdjustBeat(false);
    return ui_->ts2_et_->text().toInt();
}

bool TimeSignatureSettingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui_->ts1_et_) {
            AdjustBeat(true);
        } else if (watched == ui_->ts2_et_) {
            AdjustBeat(false);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TimeSignatureSettingDialog::AdjustBeat(bool is_beat_x) {
    QLineEdit* field = is_beat_x ? ui_->ts1_et_ : ui_->ts2_et_;
    int value = field->text().toInt();  // 0 when it is no number
    if (is_beat_x) {
        value = std::clamp(value, denominators_.first(), denominators_.last());
    } else {
        value = Nearest(denominators_, value);
    }
    field->setText(QString::number(value));
}

void TimeSignatureSettingDialog::ShowDenominatorMenu() {
    auto* menu = new MenuCommon(kMenuMinWidth, this);  // deletes itself when it closes
    QStringList items;
    for (int denominator : denominators_) {
        items << QString::number(denominator);
    }
    menu->SetItems(items, items.indexOf(ui_->ts2_et_->text()));
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { ui_->ts2_et_->setText(action->text()); });
    menu->exec(QCursor::pos());
}

}  // namespace vynoa
