#pragma once
// Asks for rendering after a pushed pitch or power edit (called by
// CurveStroke::AfterCommit, which every curve edit is): a singing pass while
// the transport plays, so that what is heard follows the edit, otherwise a
// parameter pass, which redraws the rendered pitch and power. Volume edits
// reach the engine directly and need no pass. UI thread only.

namespace vynoa {

void RequestCurveRendering();

}  // namespace vynoa
