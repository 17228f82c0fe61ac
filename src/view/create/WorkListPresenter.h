#pragma once
// The works dock's presenter: requests nothing yet.

#include "view/create/WorkListContract.h"

namespace vynoa {

class WorkListPresenter : public WorkListContract::PresenterInterface {
    Q_OBJECT
public:
    // `unused` is accepted for the shape every presenter of the editor has.
    explicit WorkListPresenter(WorkListContract::ViewInterface* view, QObject* unused = nullptr);

private:
    WorkListContract::ViewInterface* view_;
};

}  // namespace vynoa
