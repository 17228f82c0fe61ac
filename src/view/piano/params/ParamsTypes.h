#pragma once
// The kinds and tools of the parameter panels under the piano roll, shared by
// the panels, their curve canvas and the curve edit command. A panel's tools
// are the palette's (ToolType.h) pen, eraser, fader and anchor.

#include "view/common/ToolType.h"

namespace vynoa {

// The curve a panel shows or edits; for the curve command 0 is the pitch
// curve (the CurveContainer's numbering).
enum CurveType : int {
    kCurveNone = 0,    // " - ": no curve
    kCurvePower = 1,   // "力度"
    kCurveVolume = 2,  // "音量"
};

}  // namespace vynoa
