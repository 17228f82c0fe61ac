#pragma once
// What the anchor command needs of the piano roll: the anchor tool shows a
// given set of anchors again. The anchors are view state (the work is not
// touched); the command keeps its two sets as snapshots it never changes.
// The anchor tool implements it; the command sees nothing else of the view.

namespace vynoa {

struct AnchorState;

class AnchorView {
public:
    virtual ~AnchorView() = default;

    // The shown anchors become new point objects copied from `anchors`; the
    // scene repaints.
    virtual void ShowAnchors(const AnchorState& anchors) = 0;
};

}  // namespace vynoa
