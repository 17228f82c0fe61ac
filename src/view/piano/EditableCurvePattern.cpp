/*
 * Folds three cases, no state, no open pattern and a pattern waiting for a pass, into one null
 * result; otherwise the caller shares ownership.
 */
#include "view/piano/EditableCurvePattern.h"

#include "view/piano/PianoState.h"
#include "view/undo/EditStep.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

std::shared_ptr<SingPattern> EditableCurvePattern(const PianoState* state) {
    if (!state) {
        return nullptr;
    }
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    if (!pattern || EditStep::WaitsForPass(*pattern)) {
        return nullptr;
    }
    return pattern;
}

}  // namespace vynoa
