/*
 * Builds the tempo lane's header row at full or zero height and passes its button's click on as a
 * TrackState signal, editing nothing itself.
 */
#include "view/track/TempoArea.h"

#include "ui_TempoArea.h"
#include "view/track/ControlArea.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackState.h"

namespace vynoa {

TempoArea::TempoArea(TrackState* state, ControlArea* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TempoArea>()), state(state) {
    ui->setupUi(this);
    setFixedHeight(LaneShown(kTempoLane) ? kLaneHeight : 0);
    connect(ui->add_btn, &QPushButton::clicked, state, &TrackState::SnInsertTempo);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
TempoArea::~TempoArea() = default;

}  // namespace vynoa
