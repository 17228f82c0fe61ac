#pragma once
// What a curve command needs of the piano roll: the pitch line and the
// parameter panels show the curves again after a stroke was redone or
// undone. PianoState implements it; the curve commands see nothing else of
// the view.

namespace vynoa {

class CurveView {
public:
    virtual ~CurveView() = default;

    // The user curves of a pattern changed: repaint the pitch line and the
    // parameter panels.
    virtual void CurvesChanged() = 0;
};

}  // namespace vynoa
