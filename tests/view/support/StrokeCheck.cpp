/*
 * Compares the undo step of a stroke with the whole curve before and after it.
 */
#include "view/support/StrokeCheck.h"

#include <QtTest>

#include "view/undo/command/params/CurveEditCommand.h"

namespace vynoa::test {

void CheckStrokeCovers(const CurveEditCommand* command, const QList<float>& before, const QList<float>& after, int lo,
                       int hi) {
    QVERIFY(command);
    QCOMPARE(command->Start(), lo);
    // Both ends count: lo 2 and hi 4 give mid(2, 3), which is ticks 2, 3 and 4.
    QCOMPARE(command->OldValues(), before.mid(lo, hi - lo + 1));
    QCOMPARE(command->NewValues(), after.mid(lo, hi - lo + 1));
    QCOMPARE(after.mid(0, lo), before.mid(0, lo));
    QCOMPARE(after.mid(hi + 1), before.mid(hi + 1));
    QVERIFY(after[lo] != before[lo] && after[hi] != before[hi]);
}

}  // namespace vynoa::test
