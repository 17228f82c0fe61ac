#pragma once
// The kinds and tools of the parameter panels under the piano roll, shared by
// the panels, their curve canvas and the curve edit command.
//
// ToolType is the panels' own numbering. The edit-tool palette (MenuEditObj)
// numbers its tools differently (MenuEditObj::Tool); the panel toolbar
// translates pen, eraser and fader between the two.

namespace vynoa {

// The curve a panel shows or edits; for the curve command 0 is the pitch
// curve (the CurveContainer's numbering).
enum CurveType : int {
    kCurveNone = 0,    // " - ": no curve
    kCurvePower = 1,   // "力度"
    kCurveVolume = 2,  // "音量"
};

enum ToolType : int {
    kToolPen = 0,
    kToolEraser = 1,
    kToolFader = 2,
    kToolAnchor = 3,  // no button sets it yet
};

}  // namespace vynoa
