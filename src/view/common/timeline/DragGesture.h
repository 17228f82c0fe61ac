#pragma once
// The classification of one mouse press on a timeline item, a note of the
// piano roll or a pattern of the track view: armed by the item's left
// press, classified once when the pointer has moved past the drag distance
// (the item decides: move, resize, ...). The classified drag itself is an
// EditGesture the item begins through its view's GestureHost, which ends it
// (release, Escape, a rendering pass about to start, a second press); the
// item disarms the classification when its press ends.
//
// Each item holds one. UI thread only.

#include <QPointF>

class QGraphicsItem;
class QGraphicsSceneMouseEvent;

namespace vynoa {

class DragGesture {
public:
    // The item's own modes follow from 2 on.
    enum Mode : int { kIdle = 0, kArmed = 1 };

    // What the classification asks of its item.
    class Target {
    public:
        virtual ~Target() = default;
        // The mode of a drag pressed at `press_pos` (scene coordinates);
        // kArmed while undecided. `past_distance`: the pointer has moved
        // past the drag distance.
        virtual int ClassifyDrag(const QPointF& press_pos, bool past_distance) = 0;
    };

    // `item` is the target's graphics item (its scene's selection is
    // asked). The drag distance is `share` of the application's start-drag
    // distance, compared with the Manhattan length of the pointer's way.
    DragGesture(QGraphicsItem* item, Target* target, double share) : item(item), target(target), share(share) {}
    DragGesture(const DragGesture&) = delete;
    DragGesture& operator=(const DragGesture&) = delete;

    int GetMode() const { return mode; }
    QPointF PressPos() const { return press_pos; }

    // The press at `scene_pos` arms the classification.
    void Arm(const QPointF& scene_pos);
    // Classifies an armed press once its scene has a selection: the mode
    // decided by this move (past kArmed), else kIdle.
    int Classify(QGraphicsSceneMouseEvent* event);
    // Back to idle: the press ended, or its drag could not begin.
    void Disarm() { mode = kIdle; }

private:
    QGraphicsItem* item;
    Target* target;
    double share;
    int mode = kIdle;
    QPointF press_pos;
};

}  // namespace vynoa
