#include "view/track/TrackArea.h"

#include "ui_TrackArea.h"
#include "view/track/TrackPresenter.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

TrackArea::TrackArea(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TrackArea>()) {
    ui->setupUi(this);
    presenter = new TrackPresenter(this, this);
    presenter->InitSn();
}

TrackArea::~TrackArea() {
    // The column, the view, its scene and the items point at the state:
    // they go first.
    delete singer_widget;
    delete track_widget;
}

void TrackArea::InitView() {
    if (state) {
        return;
    }
    state = new TrackState(this);
    track_widget = new TrackWidget(state, this);
    // The column follows the view's scale and scroll bar: made after it.
    singer_widget = new TrackSingerWidget(state, this);
    ui->horizontalLayout->addWidget(singer_widget);
    ui->horizontalLayout->addWidget(track_widget);
}

void TrackArea::SyncAllTrackToScene() {
    if (state) {
        state->SyncAllTrackToScene(true);
    }
}

bool TrackArea::AddNewSingTrack(QString singer) {
    return state && state->AddNewSingTrack(singer);
}

bool TrackArea::AddNewAudioTrack() {
    return state && state->AddNewAudioTrack();
}

void TrackArea::SelectPatternItem(std::shared_ptr<SingPattern> pattern) {
    if (state) {
        state->SelectPatternItem(pattern);
    }
}

void TrackArea::SoloChanged(std::shared_ptr<Track> track) {
    if (state) {
        emit state->SoloChanged(track);
    }
}

}  // namespace vynoa
