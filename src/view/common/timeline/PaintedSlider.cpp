#include "view/common/timeline/PaintedSlider.h"

#include <QAbstractSlider>

#include <algorithm>
#include <cmath>

namespace vynoa::painted_slider {

void SetUp(QAbstractSlider* slider, Qt::Orientation orientation) {
    slider->setAutoFillBackground(false);
    slider->setAttribute(Qt::WA_OpaquePaintEvent, false);
    slider->setAttribute(Qt::WA_NoSystemBackground, true);
    slider->setMouseTracking(true);
    // As a native scrollbar: a click on the bar leaves the keyboard focus
    // with the view (the clipboard follows the focused view).
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setOrientation(orientation);
    if (orientation == Qt::Horizontal) {
        slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

int DraggedValue(const QAbstractSlider& slider, int press_value, double pixels, double pixels_per_value) {
    const double target = std::trunc(press_value + pixels / pixels_per_value);
    return static_cast<int>(
        std::clamp(target, static_cast<double>(slider.minimum()), static_cast<double>(slider.maximum())));
}

}  // namespace vynoa::painted_slider
