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
    // Named for screen readers (the buttons show pictures only), the dock's
    // title telling which dock they act on.
    ui_->close_btn->setAccessibleName(tr("关闭"));
    ui_->close_btn->setAccessibleDescription(dock->windowTitle());
    ui_->dock_btn->setAccessibleDescription(dock->windowTitle());
    const auto name_dock_button = [this, dock] {
        ui_->dock_btn->setAccessibleName(dock->isFloating() ? tr("停靠") : tr("浮动"));
    };
    name_dock_button();
    // The bar becomes the dock's child as its title bar, so the dock
    // outlives these connections.
    connect(dock, &QDockWidget::topLevelChanged, this, name_dock_button);
    connect(ui_->close_btn, &QPushButton::clicked, this, [dock] { dock->hide(); });
    connect(ui_->dock_btn, &QPushButton::clicked, this, [dock] { dock->setFloating(!dock->isFloating()); });
}

}  // namespace vynoa
