#pragma once
// Moves every selected pattern item by one common delta along the timeline
// and one common row delta, while the grabbed item is dragged. The common
// tick delta is the smallest snapped delta of all selected items, so that
// every audible start lands on the grid and none before tick 0; the common
// row delta is the smallest that keeps every item on a row. Rows are not
// tested for kind here: a row of the other kind is marked while dragging
// and refused at commit. Writes the items' edit copies only.

class QGraphicsSceneMouseEvent;

namespace vynoa {

class BasePatternItem;
class TrackState;

class PatternMover {
public:
    explicit PatternMover(TrackState* state) : state(state) {}

    void Drag(QGraphicsSceneMouseEvent* event, BasePatternItem* grabbed);
    // The drag's delta in ticks for `item`, snapped so that its audible
    // start lands on the grid and never before tick 0.
    int SnapDelta(BasePatternItem* item, int delta) const;

private:
    TrackState* state;
};

}  // namespace vynoa
