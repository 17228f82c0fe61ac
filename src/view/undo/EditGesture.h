#pragma once
// One editing gesture of the pointer: a press, moves, and a release that
// makes one undo step. A gesture is run by its view's GestureHost, which
// decides when it begins, commits and ends; the gesture knows its data:
//
//     StepName      the history's text of the step it makes
//     MoveTo        updates the live data (or its items' edit copies) as
//                   the pointer moves
//     AddCommands   on release, adds its commands under the open step's
//                   parent; adding none makes no step
//     Restore       puts back the press's values into the live data and
//                   drops its edit copies: no step was pushed (refused, or
//                   nothing changed; the commands of a refused step are
//                   undone already, so restoring must not depend on them),
//                   or the gesture was aborted (Escape, a rendering pass
//                   about to start, a lost grab, a second press)
//     AfterCommit   what follows a pushed step (a curve edit asks for
//                   rendering)
//
// After its host ends it (one of Restore or AddCommands + AfterCommit),
// the gesture is deleted: whatever it kept of the press goes with it.

#include <QPointF>
#include <QString>
#include <Qt>

class QUndoCommand;

namespace vynoa {

class EditGesture {
public:
    virtual ~EditGesture() = default;

    virtual QString StepName() const = 0;
    // The pointer at `pos`, in the coordinates of the view that began the
    // gesture (scene coordinates for a graphics scene).
    virtual void MoveTo(const QPointF& pos, Qt::KeyboardModifiers modifiers) = 0;
    virtual void AddCommands(QUndoCommand* parent) = 0;
    virtual void Restore() = 0;
    virtual void AfterCommit() {}
};

}  // namespace vynoa
