#pragma once
// The singer list dock's presenter: hands the catalogue's singers to the
// dock and keeps the settings' list of starred singers in step with the
// stars. No state besides its view.

#include "view/singer/SingerListContract.h"

namespace vynoa {

class SingerListWidgetPresenter : public SingerListContract::PresenterInterface {
    Q_OBJECT
public:
    // The presenter is a child of `parent` (the dock).
    SingerListWidgetPresenter(SingerListContract::ViewInterface* view, QObject* parent);

    // The catalogue's singers in load order, as rows.
    void InitData() override;
    // Nothing to connect.
    void InitSn() override {}
    // A singer the catalogue does not know writes nothing. A starred singer's
    // id is appended when the list lacks it; an unstarred singer's first
    // occurrence is removed. An unchanged list is not written.
    void UpdateCollectState(QString singer_id) override;

private:
    SingerListContract::ViewInterface* view_;
};

}  // namespace vynoa
