#pragma once
// One mouse gesture on a timeline item, a note of the piano roll or a
// pattern of the track view: armed by the left press, classified once when
// the pointer has moved past the drag distance (the item decides: move,
// resize, ...), each move then dispatched to the item's mover or resizer,
// committed once on release. Escape, or a rendering pass about to start,
// aborts a classified gesture: the item drops its edit copies and the model
// and the undo stack stay untouched; the rest of that press does nothing.
//
// Each item holds one; the item's press arms it, its move and release
// handlers pass the events on. At most one gesture is classified at a time
// (the one of the mouse grabber). UI thread only.

#include <QPointF>

class QGraphicsItem;
class QGraphicsSceneMouseEvent;

namespace vynoa {

class DragGesture {
public:
    // The item's own modes follow from 2 on.
    enum Mode : int { kIdle = 0, kArmed = 1 };

    // What the gesture asks of its item.
    class Target {
    public:
        virtual ~Target() = default;
        // The mode of a drag pressed at the gesture's press point and now at
        // `event`; kArmed while undecided. `past_distance`: the pointer has
        // moved past the drag distance.
        virtual int ClassifyDrag(QGraphicsSceneMouseEvent* event, bool past_distance) = 0;
        // One move of a classified drag.
        virtual void DragBy(int mode, QGraphicsSceneMouseEvent* event) = 0;
        // The classified drag ends: its edit copies become one undo step.
        virtual void CommitDrag(int mode) = 0;
        // The edit copies of the drag go; the model stays as it is.
        virtual void DropDrag() = 0;
    };

    // `item` is the target's graphics item (its scene's selection is
    // asked). The drag distance is `share` of the application's start-drag
    // distance, compared with the Manhattan length of the pointer's way.
    DragGesture(QGraphicsItem* item, Target* target, double share);
    ~DragGesture();
    DragGesture(const DragGesture&) = delete;
    DragGesture& operator=(const DragGesture&) = delete;

    int GetMode() const { return mode; }
    QPointF PressPos() const { return press_pos; }

    // The press at `scene_pos` arms the gesture.
    void Arm(const QPointF& scene_pos);
    // Classifies an armed gesture once its scene has a selection, then
    // drags a classified one. True while the gesture is not idle.
    bool Move(QGraphicsSceneMouseEvent* event);
    // Ends the gesture: a classified one is committed. The mode it had.
    int Release();
    // Drops a classified gesture's edit copies (true); else only disarms.
    bool Abort();
    // Aborts the classified gesture of the moment, if any (true).
    static bool AbortActive();

private:
    void SetActive(bool active);

    QGraphicsItem* item;
    Target* target;
    double share;
    int mode = kIdle;
    QPointF press_pos;
};

}  // namespace vynoa
