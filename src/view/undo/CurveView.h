#pragma once
// What a curve command needs of the piano roll: the pitch line and the
// parameter panels show the curves again after a stroke was redone or
// undone. PianoState implements it; the curve commands see nothing else of
// the view.

#include <memory>

namespace vynoa {

class SingPattern;

class CurveView {
public:
    virtual ~CurveView() = default;

    // The user curves of a pattern changed: repaint the pitch line and the
    // parameter panels.
    virtual void CurvesChanged() = 0;
    // Ticks first .. last of `pattern`'s user curves changed: repaint what
    // shows them (the columns of those ticks, when it is the open pattern).
    virtual void CurveTicksChanged(const std::shared_ptr<SingPattern>& pattern, int first, int last) = 0;
};

}  // namespace vynoa
