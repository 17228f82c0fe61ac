/*
 * Sets a pattern's name and then repaints, in that order because the paint reads the model.
 * Without a pattern, nothing happens.
 */
#include "view/undo/command/PatternNameCmd.h"

#include "view/undo/PatternItemsView.h"
#include "works/bean/pattern/Pattern.h"

namespace vynoa {


PatternNameCmd::PatternNameCmd(PatternItemsView* view, std::shared_ptr<Pattern> pattern, QUndoCommand* parent)
    : FieldCmd(parent, false, false), view(view), pattern(std::move(pattern)) {}

void PatternNameCmd::Apply(const QString& name) {
    if (!pattern) {
        return;
    }
    pattern->SetName(name);
    view->RepaintPatterns();
}

}  // namespace vynoa
