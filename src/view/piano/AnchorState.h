#pragma once
// The anchors of the pitch line's anchor tool as a plain value: the points,
// the curve through them and the two axes that place them in the scene.
//
// A point holds a song tick (x, a whole number) and a pitch in semitones on
// the piano's pitch scale (y), never a scene position: the anchors keep
// their place at every zoom. The path is derived from the points and both
// axes (AnchorLayer::RebuildAnchorPath) and is rebuilt before every paint
// and hit test. Points are shared objects: the layer drags one in place,
// and a copy of a state (AnchorLayer::CopyAnchorState) makes new ones.

#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <memory>

namespace vynoa {

class PianoScaleYAxis;
class ScaledXAxis;

struct AnchorState {
    // Sorted by tick, ascending.
    QList<std::shared_ptr<QPointF>> points;
    // Scene coordinates, as of the last rebuild.
    QPainterPath path;
    ScaledXAxis* x_axis = nullptr;
    PianoScaleYAxis* y_axis = nullptr;
};

}  // namespace vynoa
