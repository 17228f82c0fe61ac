#pragma once
// Cuts the head or the tail of one pattern item's audible window while it is
// dragged, through its edit copy. The head never moves before the pattern's
// real start nor before tick 0; the window is never shorter than 480 ticks
// (at that minimum a head cut keeps the end); an audio tail stops at the end
// of its audio, a singing tail may pass its content (the commit grows it).

#include <QPointF>

namespace vynoa {

class BasePatternItem;
class TrackState;

class PatternResizer {
public:
    // Shortest audible window: one quarter note.
    static constexpr int kMinTicks = 480;

    explicit PatternResizer(TrackState* state) : state(state) {}

    // The pointer at scene position `pointer`.
    void DragStart(const QPointF& pointer, BasePatternItem* item);
    void DragEnd(const QPointF& pointer, BasePatternItem* item);

private:
    // Makes `item` the only selection, the piano roll following it once.
    void SelectOnly(BasePatternItem* item);

    TrackState* state;
};

}  // namespace vynoa
