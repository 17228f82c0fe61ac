/*
 * Sets up the form on the widget and adds no behaviour of its own.
 */
#include "view/create/RightToolBar.h"

#include "ui_RightToolBar.h"

namespace vynoa {

RightToolBar::RightToolBar(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::RightToolBar>()) {
    ui_->setupUi(this);
}

RightToolBar::~RightToolBar() = default;

}  // namespace vynoa
