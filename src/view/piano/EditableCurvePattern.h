#pragma once
// The open pattern whose curves the curve editors (the pitch line, the
// parameter panels) may show and edit now: none without an open pattern,
// and none while the open pattern waits for a running rendering pass (it is
// dirty while the editing gate is closed). UI thread only.

#include <memory>

namespace vynoa {

class PianoState;
class SingPattern;

std::shared_ptr<SingPattern> EditableCurvePattern(const PianoState* state);

}  // namespace vynoa
