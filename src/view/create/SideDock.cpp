/*
 * Sends the showing of a hidden dock through around_open; the qualified base call there avoids
 * re-entering this override.
 */
#include "view/create/SideDock.h"

namespace vynoa {

SideDock::SideDock(QWidget* parent) : QDockWidget(parent) {}

void SideDock::setVisible(bool visible) {
    if (visible && isHidden() && around_open) {
        around_open([this] { QDockWidget::setVisible(true); });
        return;
    }
    QDockWidget::setVisible(visible);
}

}  // namespace vynoa
