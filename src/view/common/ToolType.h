#pragma once
// The edit tools. The edit-tool palette (MenuEditObj) keeps one current tool
// per editing area; the piano roll, the pitch line and the parameter panels
// act by it. A parameter panel uses the pen, the eraser, the fader and the
// anchor. Tools are not saved.

namespace vynoa {

enum ToolType : int {
    kToolPointer = 0,
    kToolPen = 1,
    kToolEraser = 2,
    kToolMute = 3,
    kToolCut = 4,
    kToolAnchor = 5,  // the pitch line's control points
    kToolVibrato = 6,
    kToolFader = 7,
    kToolNone = 8,  // no tool (the palette's hover over no item)
};

}  // namespace vynoa
