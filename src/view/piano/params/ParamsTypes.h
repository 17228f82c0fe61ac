#pragma once
// The kinds and tools of the parameter panels under the piano roll, shared by
// the panels, their curve canvas and the curve edit command: the kinds are
// curve types (CurveContainer.h), the tools the palette's (ToolType.h) pen,
// eraser, fader and anchor.

#include "view/common/ToolType.h"
#include "works/bean/note/CurveContainer.h"

namespace vynoa {

// A panel's " - " entry: the pitch slot, for which a panel shows no curve.
inline constexpr CurveType kCurveNone = kCurvePitch;

}  // namespace vynoa
