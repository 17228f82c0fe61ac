/*
 * Builds the header column: sets up the form, names its two buttons and puts a TrackSingerList
 * under them. A click on the add button opens the list's track menu. A click on the band button
 * stores the new state, then tells listeners through OpenControlArea.
 */
#include "view/track/TrackSingerWidget.h"

#include "models/provider/ModelProvider.h"
#include "ui_TrackSingerWidget.h"
#include "view/common/ButtonKeys.h"
#include "view/common/MenuPlace.h"
#include "view/common/VNToolTip.h"
#include "view/common/VNToolTiper.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackState.h"

namespace vynoa {

namespace {

constexpr char kPreferencesGroup[] = "preferences";

}  // namespace

TrackSingerWidget::TrackSingerWidget(TrackState* state, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TrackSingerWidget>()), state(state) {
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);

    new VNToolTiper(ui->add_singer_, VNToolTip::kAtOnce, tr("新建轨道"), QString());
    new VNToolTiper(ui->control_area_btn, VNToolTip::kAtOnce, tr("轨道设置"), QString());
    // Icon buttons: screen readers call them by their tips.
    ui->add_singer_->setAccessibleName(tr("新建轨道"));
    ui->control_area_btn->setAccessibleName(tr("轨道设置"));
    // The stored state is shown without being written back: setChecked emits toggled but not
    // clicked, and both the slot and the signal below hang on clicked.
    ui->control_area_btn->setChecked(LaneBandOpen());
    ReturnClicks(ui->add_singer_);
    ReturnClicks(ui->control_area_btn);

    connect(state, &TrackState::SnClickControlAreaButton, ui->control_area_btn, &QPushButton::click);
    // After the slot connected by name: the setting is written first.
    connect(ui->control_area_btn, &QPushButton::clicked, state, &TrackState::SnOpenControlArea);

    // Made without a parent; the layout takes it in and makes this column its parent.
    list = new TrackSingerList(state, nullptr);
    ui->layout->addWidget(list);
    list->lower();
    setFocusPolicy(Qt::StrongFocus);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TrackSingerWidget::~TrackSingerWidget() = default;

void TrackSingerWidget::on_add_singer__clicked() {
    // Under the button, however it was pressed (Return leaves the pointer
    // anywhere).
    list->RunTrackMenu(false, MenuPlaceUnder(ui->add_singer_));
}

void TrackSingerWidget::on_control_area_btn_clicked(bool checked) {
    ModelProvider::GetInstance()->SetValue(kPreferencesGroup, kControlAreaOpenKey, checked);
    emit OpenControlArea(checked);
}

}  // namespace vynoa
