/*
 * Maps the point just below a control's bottom-left corner to screen coordinates.
 */
#include "view/common/MenuPlace.h"

#include <QWidget>

namespace vynoa {

QPoint MenuPlaceUnder(const QWidget* control) {
    return control->mapToGlobal(QPoint(0, control->height()));
}

}  // namespace vynoa
