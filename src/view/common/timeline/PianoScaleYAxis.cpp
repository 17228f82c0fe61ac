#include "view/common/timeline/PianoScaleYAxis.h"

namespace vynoa {

PianoScaleYAxis::PianoScaleYAxis(QObject* parent, double scale_factor)
    : BaseScale(parent, kUnitSize, scale_factor, kMinKeyHeight, kMaxKeyHeight) {}

double PianoScaleYAxis::PitchToY(double pitch) const {
    return (kTopPitch - pitch) * unit_size() * scale_factor();
}

double PianoScaleYAxis::YToPitch(double y) const {
    return kTopPitch - y / unit_size() / scale_factor();
}

double PianoScaleYAxis::KeyHeight() const {
    return unit_size() * scale_factor();
}

}  // namespace vynoa
