/*
 * Edits a time signature in two text fields, each wrapped in a NumberField that holds its rule.
 * The constructor builds the form, then the rules, then fills the fields from the preferences for
 * new works. The denominator can also be picked from a menu, which writes into the same field, so
 * typed and picked values both go through Take() when the caller reads them.
 */
#include "view/create/TimeSignatureSettingDialog.h"

#include <QAction>
#include <QCursor>
#include <QStringList>

#include "common/Constants.h"
#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "ui_TimeSignatureSettingDialog.h"
#include "view/common/DialogSetUp.h"
#include "view/common/MenuCommon.h"
#include "view/common/NumberField.h"

namespace vynoa {

namespace {

constexpr int kMenuMinWidth = 80;

}  // namespace

TimeSignatureSettingDialog::TimeSignatureSettingDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::TimeSignatureSettingDialog>()) {
    // Creates the widgets that everything below connects, wraps or names, so it comes first.
    ui_->setupUi(this);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->post_bt, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->sel_bt_, &QPushButton::clicked, this, &TimeSignatureSettingDialog::ShowDenominatorMenu);

    // Filled before the rules are built: first() and last() need a list that is not empty.
    denominators_ = BEAT_DENOMINATORS;
    // Both fields take the range of the allowed denominators (1 to 16); the
    // denominator one of them, the nearest when another is typed.
    const NumberRule range = NumberRule::Range(denominators_.first(), denominators_.last());
    numerator_ = new NumberField(ui_->ts1_et_, range);
    denominator_ = new NumberField(ui_->ts2_et_, NumberRule::OneOf(denominators_));
    const NewWorkPreferences preferences = NewWorkPreferences::Read(ModelProvider::GetInstance());
    numerator_->Show(preferences.beat_x);
    denominator_->Show(preferences.beat_y);
    // For screen readers: the caption the fields stand beside, which part
    // each one is, and what they take.
    ui_->ts1_et_->setAccessibleName(tr("%1分子").arg(ui_->label->text()));
    ui_->ts2_et_->setAccessibleName(tr("%1分母").arg(ui_->label->text()));
    ui_->sel_bt_->setAccessibleName(tr("选择%1分母").arg(ui_->label->text()));
    for (QWidget* field : {static_cast<QWidget*>(ui_->ts1_et_), static_cast<QWidget*>(ui_->ts2_et_)}) {
        field->setAccessibleDescription(ui_->label_2->text());
    }
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
        ->Title(ui_->label_5)
        ->Close(ui_->close_bt)
        ->Default(ui_->post_bt)
        ->FirstFocus(ui_->ts1_et_);
}

// Defined here, where the form's class is complete, as unique_ptr needs to delete it.
TimeSignatureSettingDialog::~TimeSignatureSettingDialog() = default;

int TimeSignatureSettingDialog::GetBeatX() {
    return static_cast<int>(numerator_->Take());
}

int TimeSignatureSettingDialog::GetBeatY() {
    return static_cast<int>(denominator_->Take());
}

void TimeSignatureSettingDialog::ShowDenominatorMenu() {
    auto* menu = new MenuCommon(kMenuMinWidth, this);  // deletes itself when it closes
    QStringList items;
    for (int denominator : denominators_) {
        items << QString::number(denominator);
    }
    // Matched as text: "4" among 1, 2, 4, 8, 16 gives index 2, and text that is not in the list
    // gives -1.
    menu->SetItems(items, items.indexOf(ui_->ts2_et_->text()));
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { ui_->ts2_et_->setText(action->text()); });
    // Blocks in its own event loop until the menu closes, so the items and the connection have to
    // be in place before.
    menu->exec(QCursor::pos());
}

}  // namespace vynoa
