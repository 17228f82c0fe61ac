/*
 * Sets up the dock's form and creates its presenter.
 */
#include "view/create/WorkListWidget.h"

#include "ui_WorkListWidget.h"
#include "view/create/WorkListPresenter.h"

namespace vynoa {

WorkListWidget::WorkListWidget(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::WorkListWidget>()),
      presenter_(std::make_unique<WorkListPresenter>(this)) {
    ui_->setupUi(this);
    presenter_->InitSn();
}

// The form and presenter are deleted here, where both types are complete.
WorkListWidget::~WorkListWidget() = default;

}  // namespace vynoa
