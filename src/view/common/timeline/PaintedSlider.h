#pragma once
// What the hand-painted bars (BaseScrollbar, PianoHorScrollbar) share: the
// widget set-up of a bar that floats over a viewport, and the value a
// handle drag reaches.

#include <Qt>

class QAbstractSlider;

namespace vynoa::painted_slider {

// Transparent and not opaque (only the parts are painted), pointer moves
// tracked without a button, no keyboard focus, the orientation, and a size
// policy that stretches along the bar only.
void SetUp(QAbstractSlider* slider, Qt::Orientation orientation);

// The value after dragging the handle `pixels` from where it was at
// `press_value`: truncated toward zero and kept inside the slider's range,
// so that no step of a huge range overflows. `pixels_per_value` must be
// above 0.
int DraggedValue(const QAbstractSlider& slider, int press_value, double pixels, double pixels_per_value);

}  // namespace vynoa::painted_slider
