/*
 * Shows one of two stored anchor sets in the view, the later one on redo and the earlier one on
 * undo. The command changes no other state, so without a view, or without the set for that
 * direction, the step does nothing.
 */
#include "view/undo/command/params/AnchorCommand.h"

#include <QCoreApplication>

#include <utility>

#include "view/undo/AnchorView.h"

namespace vynoa {

AnchorCommand::AnchorCommand(AnchorView* view, std::shared_ptr<const AnchorState> before,
                             std::shared_ptr<const AnchorState> after, QUndoCommand* parent)
    : VNUndoCmd(parent, true, false), view(view), before(std::move(before)), after(std::move(after)) {
    setText(QCoreApplication::translate("AnchorCommand", "编辑锚点"));
}

void AnchorCommand::redo() {
    if (view && after) {
        view->ShowAnchors(*after);
    }
}

void AnchorCommand::undo() {
    if (view && before) {
        view->ShowAnchors(*before);
    }
}

}  // namespace vynoa
