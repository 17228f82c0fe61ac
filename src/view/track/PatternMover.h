#pragma once
// Moves every selected pattern item by one common delta along the timeline
// and one common row delta, while the grabbed item is dragged. The common
// tick delta is the smallest snapped delta of all selected items, so that
// every audible start lands on the grid and none before tick 0; the common
// row delta is the smallest that keeps every item on a row. Rows are not
// tested for kind here: a row of the other kind is marked while dragging
// and refused at commit. Writes the items' edit copies only.
//
// One per drag: it keeps the press's real starts of the patterns it moves.

#include <QMap>
#include <QPointF>

#include <memory>

namespace vynoa {

class BasePatternItem;
class Pattern;
class TrackState;

class PatternMover {
public:
    // The drag of `grabbed`'s item pressed at scene point `press`; the real
    // starts of it and of the selected items are the press's.
    PatternMover(TrackState* state, std::shared_ptr<Pattern> grabbed, const QPointF& press);

    // The pointer at scene position `pos`.
    void Drag(const QPointF& pos);
    // The drag's delta in ticks for `item`, snapped so that its audible
    // start lands on the grid and never before tick 0.
    int SnapDelta(const BasePatternItem* item, int delta) const;

private:
    // The item's real start at the press (its pattern's, for an item
    // selected after it).
    int PressRealPos(const BasePatternItem* item) const;

    TrackState* state;
    std::shared_ptr<Pattern> grabbed;
    QPointF press;
    QMap<std::shared_ptr<Pattern>, int> press_real_pos;
};

}  // namespace vynoa
