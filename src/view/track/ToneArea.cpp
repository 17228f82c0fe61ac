/*
 * Builds the key lane's header row at full or zero height and passes its button's click on as a
 * TrackState signal, editing nothing itself.
 */
#include "view/track/ToneArea.h"

#include "ui_ToneArea.h"
#include "view/track/ControlArea.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackState.h"

namespace vynoa {

ToneArea::ToneArea(TrackState* state, ControlArea* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ToneArea>()), state(state) {
    ui->setupUi(this);
    setFixedHeight(LaneShown(kToneLane) ? kLaneHeight : 0);
    connect(ui->add_btn, &QPushButton::clicked, state, &TrackState::SnInsertTone);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
ToneArea::~ToneArea() = default;

}  // namespace vynoa
