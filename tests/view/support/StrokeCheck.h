#pragma once
// What the step of a curve stroke (the pitch line's, a parameter canvas's)
// must hold.

#include <QList>

namespace vynoa {
class CurveEditCommand;
}

namespace vynoa::test {

// `command` covers exactly ticks lo .. hi, with the values `before` held
// there and those `after` holds; the stroke wrote both ends and nothing
// outside them. Reports a failure through QTest; check
// QTest::currentTestFailed() afterwards.
void CheckStrokeCovers(const CurveEditCommand* command, const QList<float>& before, const QList<float>& after, int lo,
                       int hi);

}  // namespace vynoa::test
