/*
 * Routes a drag's pointer moves to the mover or the resizer by drag mode; both write the items'
 * edit copies, which the track state turns into undo commands.
 */
#include "view/track/PatternDrag.h"

#include <QObject>

#include <utility>

#include "view/track/BasePatternItem.h"
#include "view/track/TrackState.h"

namespace vynoa {

// The parameter is moved into the base, so the mover takes the base's `grabbed`, already set
// because bases are initialised before members.
PatternDrag::PatternDrag(TrackState* state, std::shared_ptr<Pattern> grabbed_pattern, int mode, const QPointF& press)
    : ItemDrag(state->GetSelectedPatternItems(), std::move(grabbed_pattern), mode),
      state(state),
      mover(state, grabbed, press),
      resizer(state) {}

QString PatternDrag::StepName() const {
    return QObject::tr("分片位置、长度改变");
}

// The item is looked up by its pattern on each move, so no item pointer is kept here between
// moves.
void PatternDrag::MoveTo(const QPointF& pos, Qt::KeyboardModifiers) {
    BasePatternItem* item = state->GetPatternItem(grabbed);
    if (!item) {
        return;
    }
    switch (mode) {
        case BasePatternItem::Move:
            mover.Drag(pos);
            break;
        case BasePatternItem::ResizeStart:
            resizer.DragStart(pos, item);
            break;
        case BasePatternItem::ResizeEnd:
            resizer.DragEnd(pos, item);
            break;
        default:
            break;
    }
}

void PatternDrag::AddCommands(QUndoCommand* parent) {
    state->AddPatternEdits(true, parent);
}

BasePatternItem* PatternDrag::FindItem(const std::shared_ptr<Pattern>& pattern) const {
    return state->GetPatternItem(pattern);
}

void PatternDrag::Repaint() {
    state->RepaintScene();
}

}  // namespace vynoa
