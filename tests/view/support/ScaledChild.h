#pragma once
// A look checked at the scales laptops and monitors use (100, 150 and
// 200 %). A scale is fixed for the life of a process (QT_SCALE_FACTOR is read
// as the application is made), so a test function runs its own program
// again as a child at each scale, running one other test function there;
// that function skips itself in a run of its own:
//
//     void fieldsAtEachScale_data() { test::AddScaleRows(); }
//     void fieldsAtEachScale() {
//         QFETCH(QString, scale);
//         const test::ChildResult run = test::RunFunctionAtScale("fields", scale);
//         QVERIFY2(run.EndedNormallyWith(0), run.Describe().constData());
//     }
//     void fields() {
//         if (!test::IsScaledChild()) QSKIP("run by fieldsAtEachScale at each scale");
//         ...
//     }

#include <QString>

#include "support/ChildProcess.h"

namespace vynoa::test {

// Whether this process is such a child.
bool IsScaledChild();

// The rows of a `_data` function: a column "scale" ("1", "1.5", "2") named
// "100 %", "150 %", "200 %".
void AddScaleRows();

// Runs the test function `function` of this program in a child at `scale`
// (the caller's environment, QT_SCALE_FACTOR set); what it did. Called in a
// child, it fails the calling function instead of running one.
ChildResult RunFunctionAtScale(const QString& function, const QString& scale, int timeout_ms = 120000);

}  // namespace vynoa::test
