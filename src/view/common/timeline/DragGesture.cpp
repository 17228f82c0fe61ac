/*
 * Arm records a press, and Classify puts it to the target until the answer is something other than
 * kArmed.
 */
#include "view/common/timeline/DragGesture.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

namespace vynoa {

void DragGesture::Arm(const QPointF& scene_pos) {
    mode = kArmed;
    press_pos = scene_pos;
}

int DragGesture::Classify(QGraphicsSceneMouseEvent* event) {
    const QGraphicsScene* scene = item->scene();
    if (mode != kArmed || !scene || scene->selectedItems().isEmpty()) {
        return kIdle;
    }
    const bool past = (event->scenePos() - press_pos).manhattanLength() > QApplication::startDragDistance() * share;
    mode = target->ClassifyDrag(press_pos, past);
    // A decided mode is returned once: later calls find the press no longer armed and give kIdle.
    return mode > kArmed ? mode : kIdle;
}

}  // namespace vynoa
