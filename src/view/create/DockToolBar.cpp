#include "view/create/DockToolBar.h"

#include <QDockWidget>

#include "ui_DockToolBar.h"

namespace vynoa {

DockToolBar::DockToolBar(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::DockToolBar>()) {
    ui_->setupUi(this);
}

DockToolBar::~DockToolBar() = default;

void DockToolBar::SetDock(QDockWidget* dock) {
    if (!dock) {
        return;
    }
    ui_->title->setText(dock->windowTitle());
    // The bar becomes the dock's child as its title bar, so the dock
    // outlives these connections.
    connect(ui_->close_btn, &QPushButton::clicked, this, [dock] { dock->hide(); });
    connect(ui_->dock_btn, &QPushButton::clicked, this, [dock] { dock->setFloating(!dock->isFloating()); });
}

}  // namespace vynoa
