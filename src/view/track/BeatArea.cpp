/*
 * Sets up the time-signature lane's row, with height 0 when the lane is hidden, and passes its add
 * button's click on as TrackState::SnInsertBeat, without editing anything itself.
 */
#include "view/track/BeatArea.h"

#include "ui_BeatArea.h"
#include "view/track/ControlArea.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackState.h"

namespace vynoa {

BeatArea::BeatArea(TrackState* state, ControlArea* parent)
    : QWidget(parent), ui(std::make_unique<Ui::BeatArea>()), state(state) {
    ui->setupUi(this);
    setFixedHeight(LaneShown(kBeatLane) ? kLaneHeight : 0);
    connect(ui->add_btn, &QPushButton::clicked, state, &TrackState::SnInsertBeat);
}

BeatArea::~BeatArea() = default;

}  // namespace vynoa
