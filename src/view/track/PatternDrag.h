#pragma once
// One mouse drag of the track view's patterns, run by the track view's
// GestureHost: the move of the selected patterns (PatternMover) or the cut
// of the grabbed pattern's head or tail (PatternResizer), written into the
// pattern items' edit copies as the pointer moves. Its step takes every copy
// that differs (TrackState::AddPatternEdits: "分片位置、长度改变", or
// "移动分片到其他轨道" for another row; a row of the other kind springs
// back); restored, the copies go and the items stand where their patterns
// are (ItemDrag). UI thread only.

#include <QPointF>

#include <memory>

#include "view/undo/ItemDrag.h"
#include "view/track/BasePatternItem.h"
#include "view/track/PatternMover.h"
#include "view/track/PatternResizer.h"

namespace vynoa {

class Pattern;
class TrackState;

class PatternDrag : public ItemDrag<Pattern, BasePatternItem, &BasePatternItem::GetPattern> {
public:
    // `mode` is a BasePatternItem::PatternDragMode past Armed; `press` the
    // scene point of the press on `grabbed`'s item.
    PatternDrag(TrackState* state, std::shared_ptr<Pattern> grabbed, int mode, const QPointF& press);

    QString StepName() const override;
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) override;
    void AddCommands(QUndoCommand* parent) override;

private:
    BasePatternItem* FindItem(const std::shared_ptr<Pattern>& pattern) const override;
    void Repaint() override;

    TrackState* state;
    PatternMover mover;
    PatternResizer resizer;
};

}  // namespace vynoa
