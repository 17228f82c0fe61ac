/*
 * Converts between pitches, scene y and screen pixels; the pitch conversions are static because
 * the zoom factor does not touch the scene.
 */
#include "view/common/timeline/PianoScaleYAxis.h"

namespace vynoa {

PianoScaleYAxis::PianoScaleYAxis(QObject* parent, double scale_factor)
    : BaseScale(parent, kUnitSize, scale_factor, kMinKeyHeight, kMaxKeyHeight) {}

double PianoScaleYAxis::PitchToY(double pitch) {
    // Pitch 60 lies at (128 - 60) * 19 = 1292.
    return (kTopPitch - pitch) * kUnitSize;
}

double PianoScaleYAxis::YToPitch(double y) {
    return kTopPitch - y / kUnitSize;
}

double PianoScaleYAxis::KeyHeight() const {
    return unit_size() * scale_factor();
}

double PianoScaleYAxis::PixelsToSceneY(double pixels) const {
    return pixels / scale_factor();
}

double PianoScaleYAxis::SceneYToPixels(double y) const {
    return y * scale_factor();
}

double PianoScaleYAxis::MostSceneYPerPixel() const {
    // Scene height per pixel is the factor's reciprocal, so the least factor gives the most.
    return 1.0 / min_scale_factor();
}

double PianoScaleYAxis::LeastSceneYPerPixel() const {
    return 1.0 / max_scale_factor();
}

}  // namespace vynoa
