/*
 * Stores the dock's view pointer without owning it and sends no requests.
 */
#include "view/create/WorkListPresenter.h"

namespace vynoa {

WorkListPresenter::WorkListPresenter(WorkListContract::ViewInterface* view, QObject* unused) : view_(view) {
    Q_UNUSED(unused);
    Q_UNUSED(view_);
}

}  // namespace vynoa
