#pragma once
// Presenter of the track view: it only relays. A work opened by the works
// centre and the requests of the track hub become calls of the view.

#include "view/track/TrackContract.h"

namespace vynoa {

class TrackArea;

class TrackPresenter : public TrackContract::PresenterInterface {
    Q_OBJECT
public:
    TrackPresenter(TrackContract::ViewInterface* view, TrackArea* area);

    void InitSn() override;

private:
    TrackContract::ViewInterface* view;
};

}  // namespace vynoa
