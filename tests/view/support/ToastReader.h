#pragma once
// What the process-wide toast (VnToast) shows, for view tests:
//
//     test::ClearToasts();
//     QTest::mouseClick(button, Qt::LeftButton);
//     QCOMPARE(test::ShownToast(), QStringLiteral("请登录后再进行创作哦~"));
//
// UI thread.

#include <QString>

namespace vynoa::test {

// The text on screen, or an empty text while no toast is shown.
QString ShownToast();
// Ends the toast on screen and every one waiting behind it.
void ClearToasts();

}  // namespace vynoa::test
